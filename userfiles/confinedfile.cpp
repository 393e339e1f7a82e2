#include "userfiles/confinedfile.h"

#include <QFile>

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

QString RealPathOf(const QByteArray &path)
{
    char real[PATH_MAX];
    return ::realpath(path.constData(), real) ? QFile::decodeName(real) : QString();
}

} // namespace

QString RealPath(const QString &Path)
{
    return RealPathOf(QFile::encodeName(Path));
}

TConfinedFile ReadConfinedFile(const QString &Path, const QString &Folder, qint64 MaxBytes)
{
    TConfinedFile file;
    // Opened once: a pipe opens at once without a writer, a device without
    // becoming the terminal, and neither is read.
    const QByteArray path = QFile::encodeName(Path);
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
    // What was opened, links followed, must lie in the folder.
    const QString opened =
        RealPathOf(QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(descriptor.fd));
    const QString folder = RealPath(Folder);
    if (folder.isEmpty() || !opened.startsWith(folder + QLatin1Char('/'))) {
        file.Refusal = QStringLiteral("outside the folder");
        file.Outside = true;
        return file;
    }
    if (status.st_size > MaxBytes) {
        file.Refusal = QStringLiteral("larger than %1 MiB").arg(MaxBytes / (1024 * 1024));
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
    return file;
}
