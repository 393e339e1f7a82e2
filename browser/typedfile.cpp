/*
 * Turns what is typed into a file field into a path inside one folder, then reads that file. A
 * drive-letter path is rebuilt under a folder for that letter in the generic data location, with
 * "." and ".." resolved here. With a non-empty scope, an absolute path or a file: URL without a
 * drive letter goes to ResolveStockPath instead. ReadAttachableFile resolves the path first,
 * leaves links, size and file type to ReadConfinedFile within the resolved folder, then picks the
 * name and guesses the MIME type from that name and the bytes.
 */
#include "browser/typedfile.h"

#include "userfiles/confinedfile.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace {

bool IsInside(const QString &path, const QString &folder)
{
    // The added slash keeps "/stock2/a.jpg" out of "/stock", and the folder itself is not counted
    // as inside.
    return !folder.isEmpty() && path.startsWith(folder + QLatin1Char('/'));
}

TTypedPath ResolveStockPath(const QString &typed, const TTypedScope &scope)
{
    TTypedPath resolved;
    const bool isUrl = typed.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
    const QUrl url(typed, QUrl::StrictMode);
    if (isUrl && (!url.isValid() || !url.isLocalFile())) {
        resolved.Refusal = QStringLiteral("not a path");
        return resolved;
    }
    // cleanPath folds ".." before the folder test, so "/stock/../etc/x" becomes "/etc/x" and is
    // refused.
    const QString path = QDir::cleanPath(isUrl ? url.toLocalFile() : typed);
    if (path.contains(QChar(0))) {
        resolved.Refusal = QStringLiteral("not a path");
        return resolved;
    }
    if (!IsInside(path, scope.Folder)) {
        resolved.Refusal = QStringLiteral("outside the stock folder");
        return resolved;
    }
    // An empty file list admits any file under the folder.
    if (!scope.Files.isEmpty() && !scope.Files.contains(path)) {
        resolved.Refusal = QStringLiteral("not one of the car's photos");
        return resolved;
    }
    resolved.Folder = scope.Folder;
    resolved.Path = path;
    return resolved;
}

} // namespace

TTypedPath ResolveTypedPath(const QString &typed, const TTypedScope &scope)
{
    static const QRegularExpression drivePath(QStringLiteral("^([A-Za-z]):[\\\\/](.*)$"));
    TTypedPath resolved;
    const QRegularExpressionMatch match = drivePath.match(typed);
    if (typed.isEmpty()) {
        resolved.Refusal = QStringLiteral("no path");
        return resolved;
    }
    // A drive-letter path always takes the drive branch below; the scope only changes what happens
    // to absolute paths and file: URLs.
    if (!scope.IsEmpty() && !match.hasMatch() &&
        (typed.startsWith(QLatin1Char('/')) ||
         typed.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)))
        return ResolveStockPath(typed, scope);
    if (!match.hasMatch()) {
        resolved.Refusal = QStringLiteral("no drive letter");
        return resolved;
    }
    if (typed.contains(QChar(0))) {
        resolved.Refusal = QStringLiteral("not a path");
        return resolved;
    }
    QStringList inside;
    QString rest = match.captured(2);
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // "c:\a\.\b\..\c.jpg" gives the parts a and c.jpg; a ".." with nothing left to drop, as in
    // "c:\..\x", is refused rather than clamped.
    for (const QString &part : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part != QLatin1String("..")) {
            inside.append(part);
            continue;
        }
        if (inside.isEmpty()) {
            resolved.Refusal = QStringLiteral("outside the drive folder");
            return resolved;
        }
        inside.removeLast();
    }
    // An empty list, from "c:\" or "c:\a\..", would name the drive folder itself.
    if (inside.isEmpty()) {
        resolved.Refusal = QStringLiteral("not a regular file");
        return resolved;
    }
    resolved.Folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                      QStringLiteral("/nvk/drive_") + match.captured(1).toLower();
    resolved.Path = resolved.Folder + QLatin1Char('/') + inside.join(QLatin1Char('/'));
    return resolved;
}

TAttachableFile ReadAttachableFile(const QString &typed, const TTypedScope &scope)
{
    TAttachableFile file;
    const TTypedPath resolved = ResolveTypedPath(typed, scope);
    file.Path = resolved.Path;
    file.Refusal = resolved.Refusal;
    if (!file.Refusal.isEmpty())
        return file;
    file.Name = file.Path.section(QLatin1Char('/'), -1);
    TConfinedFile read = ReadConfinedFile(file.Path, resolved.Folder, kMaxAttachedFileBytes);
    // The wording depends on which folder bounded the read: the scope's or the drive's.
    if (read.Outside) {
        file.Refusal = resolved.Folder == scope.Folder ? QStringLiteral("outside the stock folder")
                                                       : QStringLiteral("outside the drive folder");
        return file;
    }
    if (!read.Refusal.isEmpty()) {
        file.Refusal = read.Refusal;
        return file;
    }
    file.Data = std::move(read.Data);
    // When the path is in the scope's Files and Names holds a non-empty entry at the same index,
    // that entry replaces the last path segment; a Names list shorter than Files is allowed.
    if (const qsizetype index = scope.Files.indexOf(file.Path);
        index >= 0 && index < scope.Names.size() && !scope.Names[index].isEmpty())
        file.Name = scope.Names[index];
    file.MimeType = QMimeDatabase().mimeTypeForFileNameAndData(file.Name, file.Data).name();
    return file;
}
