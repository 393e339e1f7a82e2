#pragma once

#include <QByteArray>
#include <QString>

// What a path typed into a page's file field stands for on this system. A
// path with a drive letter ("c:\Projects\photo.jpg") lives in the drive's
// folder, $XDG_DATA_HOME/nvk/drive_<letter>/ (XDG_DATA_HOME defaulting to
// ~/.local/share), with its backslashes as slashes and its "." and ".."
// resolved; a path that climbs out of that folder, and any path without a
// drive letter, stands for nothing.
//
// A stock's photo step types its photos' own paths: with the stock's folder
// given, an absolute path, or a file: URL (for the names the keyboard cannot
// type, in its %XX escapes), stands for a file inside that folder and
// nothing else.
struct TTypedPath {
    // The folder the path must stay in and the path inside it; empty when
    // Refusal is set.
    QString Folder;
    QString Path;
    QString Refusal;
};

TTypedPath ResolveTypedPath(const QString &typed, const QString &stockFolder = {});

struct TAttachableFile {
    // The file the typed path stands for.
    QString Path;
    QString Name;
    QString MimeType;
    QByteArray Data;
    // Why that file cannot be attached; empty when it can.
    QString Refusal;
};

constexpr qint64 kMaxAttachedFileBytes = 20 * 1024 * 1024;

// The file a typed path names, read when it is a regular file of at most
// 20 MiB that lies, once every symbolic link is followed, inside its drive's
// folder (or the stock's). The file is opened once, without blocking (a pipe or a device is
// refused, never waited for), checked on the open descriptor and read from
// it, so that what is checked is what is read.
TAttachableFile ReadAttachableFile(const QString &typed, const QString &stockFolder = {});
