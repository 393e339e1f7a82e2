#pragma once

#include <QByteArray>
#include <QString>

// A file read only when it is a regular file of at most MaxBytes that lies,
// once every symbolic link is followed, inside Folder. The file is opened
// once, without blocking (a pipe or a device is refused, never waited for),
// checked on the open descriptor and read from it, so that what is checked
// is what is read.
struct TConfinedFile {
    QByteArray Data;
    // Why the file was not read, in English ("outside the folder", "no such
    // file", the system's words); empty when it was.
    QString Refusal;
    // Set with Refusal when the file lies outside Folder.
    bool Outside = false;
};

TConfinedFile ReadConfinedFile(const QString &Path, const QString &Folder, qint64 MaxBytes);

// The path with every symbolic link followed, or empty.
QString RealPath(const QString &Path);
