#include "browser/typedfile.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes the descriptor however the read ends.
struct TDescriptor {
    int fd = -1;
    ~TDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The path with every symbolic link followed, or empty.
QString RealPath(const QByteArray &path)
{
    char real[PATH_MAX];
    return ::realpath(path.constData(), real) ? QFile::decodeName(real) : QString();
}

bool IsInside(const QString &path, const QString &folder)
{
    return !folder.isEmpty() && path.startsWith(folder + QLatin1Char('/'));
}

TTypedPath ResolveStockPath(const QString &typed, const QString &stockFolder)
{
    TTypedPath resolved;
    const bool isUrl = typed.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
    const QUrl url(typed, QUrl::StrictMode);
    if (isUrl && (!url.isValid() || !url.isLocalFile())) {
        resolved.Refusal = QStringLiteral("not a path");
        return resolved;
    }
    const QString path = QDir::cleanPath(isUrl ? url.toLocalFile() : typed);
    if (path.contains(QChar(0))) {
        resolved.Refusal = QStringLiteral("not a path");
        return resolved;
    }
    if (!IsInside(path, stockFolder)) {
        resolved.Refusal = QStringLiteral("outside the stock folder");
        return resolved;
    }
    resolved.Folder = stockFolder;
    resolved.Path = path;
    return resolved;
}

} // namespace

TTypedPath ResolveTypedPath(const QString &typed, const QString &stockFolder)
{
    static const QRegularExpression drivePath(QStringLiteral("^([A-Za-z]):[\\\\/](.*)$"));
    TTypedPath resolved;
    const QRegularExpressionMatch match = drivePath.match(typed);
    if (typed.isEmpty()) {
        resolved.Refusal = QStringLiteral("no path");
        return resolved;
    }
    if (!stockFolder.isEmpty() && !match.hasMatch() &&
        (typed.startsWith(QLatin1Char('/')) ||
         typed.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)))
        return ResolveStockPath(typed, stockFolder);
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
    if (inside.isEmpty()) {
        resolved.Refusal = QStringLiteral("not a regular file");
        return resolved;
    }
    resolved.Folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                      QStringLiteral("/nvk/drive_") + match.captured(1).toLower();
    resolved.Path = resolved.Folder + QLatin1Char('/') + inside.join(QLatin1Char('/'));
    return resolved;
}

TAttachableFile ReadAttachableFile(const QString &typed, const QString &stockFolder)
{
    TAttachableFile file;
    const TTypedPath resolved = ResolveTypedPath(typed, stockFolder);
    file.Path = resolved.Path;
    file.Refusal = resolved.Refusal;
    if (!file.Refusal.isEmpty())
        return file;
    file.Name = file.Path.section(QLatin1Char('/'), -1);

    // Opened once: a pipe opens at once without a writer, a device without
    // becoming the terminal, and neither is read.
    const QByteArray path = QFile::encodeName(file.Path);
    TDescriptor descriptor;
    descriptor.fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor.fd < 0) {
        file.Refusal = errno == ENOENT ? QStringLiteral("no such file") : ErrnoText(errno);
        return file;
    }
    struct stat status {};
    if (::fstat(descriptor.fd, &status) != 0) {
        file.Refusal = ErrnoText(errno);
        return file;
    }
    if (!S_ISREG(status.st_mode)) {
        file.Refusal = QStringLiteral("not a regular file");
        return file;
    }
    // What was opened, links followed, must lie in the drive's folder (or
    // the stock's).
    const QString opened =
        RealPath(QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(descriptor.fd));
    if (!IsInside(opened, RealPath(QFile::encodeName(resolved.Folder)))) {
        file.Refusal = resolved.Folder == stockFolder ? QStringLiteral("outside the stock folder")
                                                      : QStringLiteral("outside the drive folder");
        return file;
    }
    if (status.st_size > kMaxAttachedFileBytes) {
        file.Refusal = QStringLiteral("larger than 20 MiB");
        return file;
    }
    QByteArray data(qsizetype(status.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < data.size()) {
        const ssize_t got =
            ::read(descriptor.fd, data.data() + filled, size_t(data.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            file.Refusal = ErrnoText(errno);
            return file;
        }
        if (got == 0)
            break;
        filled += got;
    }
    // A file that grew while it was read is taken as it was when checked.
    if (filled > status.st_size)
        filled = qsizetype(status.st_size);
    data.truncate(filled);
    file.Data = std::move(data);
    file.MimeType = QMimeDatabase().mimeTypeForFileNameAndData(file.Name, file.Data).name();
    return file;
}
