#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>

// What a path typed into a page's file field stands for on this system. A
// path with a drive letter ("c:\Projects\photo.jpg") lives in the drive's
// folder, $XDG_DATA_HOME/nvk/drive_<letter>/ (XDG_DATA_HOME defaulting to
// ~/.local/share), with its backslashes as slashes and its "." and ".."
// resolved; a path that climbs out of that folder, and any path without a
// drive letter, stands for nothing.
//
// A stock's photo step types its photos' own paths: with a scope given, an
// absolute path, or a file: URL (for the names the keyboard cannot type, in
// its %XX escapes), stands for a file inside the scope's folder and nothing
// else, and when the scope names its files, for one of them alone; the
// field then gives the site the name the scope has for it (an upload
// copy goes by its photo's name).
struct TTypedScope {
    TTypedScope(QString folder = {}, QStringList files = {})
        : Folder(std::move(folder)), Files(std::move(files))
    {}
    bool IsEmpty() const { return Folder.isEmpty(); }

    QString Folder;
    QStringList Files;
    QStringList Names;
};

struct TTypedPath {
    // The folder the path must stay in and the path inside it; empty when
    // Refusal is set.
    QString Folder;
    QString Path;
    QString Refusal;
};

TTypedPath ResolveTypedPath(const QString &typed, const TTypedScope &scope = {});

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
// folder (or the scope's), read as ReadConfinedFile reads.
TAttachableFile ReadAttachableFile(const QString &typed, const TTypedScope &scope = {});
