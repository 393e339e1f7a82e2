/*
 * Keeps a JSON-lines journal of workflow events. Each line is built by hand as time, innermost run
 * id, event and then the fields, with concealed texts masked and long texts cut, and it is
 * appended in a single write. Open and Close only set or clear the path and the rotation size. The
 * journal file and the lock file are opened on the first append, and the journal file is reopened
 * when another process has renamed it. Lines are dropped while no run is open, unless they are
 * written with outsideRuns. A write failure prints one warning and loses only that line.
 */
#include "journal/journal.h"

#include "userfiles/userfiles.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One value as it stands in a JSON text.
QByteArray Encoded(const QJsonValue &value)
{
    // Wrapping the value in an array lets QJsonDocument serialise a bare value, and mid strips the
    // brackets: the string a becomes ["a"] and then "a" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// Makes the folder and those above it that are missing; the error of the
// first one that could not be made, or 0.
int MakeFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    // Stops at each '/' and at the end of the path, so "/h/s" makes "/h" and then "/h/s"; starting
    // at 1 skips the leading root slash, and folders that already exist are not errors.
    for (qsizetype at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/')
            continue;
        if (::mkdir(path.left(at).constData(), 0700) != 0 && errno != EEXIST)
            return errno;
    }
    return 0;
}

} // namespace

QString TJournal::DefaultPath()
{
    return userfiles::StateFolder() + QStringLiteral("/journal.jsonl");
}

TJournal::~TJournal()
{
    Close();
}

void TJournal::Open(const QString &path, int64_t rotateBytes)
{
    // Closing first keeps the descriptors of the previous file from receiving lines for the new
    // path; warned_ is reset so that the new path can warn once.
    Close();
    path_ = path;
    rotateBytes_ = rotateBytes;
    warned_ = false;
}

void TJournal::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (lockFd_ >= 0)
        ::close(lockFd_);
    fd_ = lockFd_ = -1;
    // With the path cleared, Writing and outsideRuns writes both stop; the runs and the concealed
    // texts are kept.
    path_.clear();
}

void TJournal::Conceal(const QString &secret)
{
    // Empty texts and texts already listed are skipped.
    if (secret.isEmpty() || secrets_.contains(secret))
        return;
    secrets_.append(secret);
    // Addresses are written fully encoded, so the percent-encoded form is concealed too: "a b"
    // also hides "a%20b".
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret));
    if (encoded != secret)
        secrets_.append(encoded);
}

QString TJournal::Concealed(QString text) const
{
    for (const QString &secret : secrets_)
        text.replace(secret, QStringLiteral("***"));
    // Cutting happens after masking. With 2050 characters, 2048 are kept and "…[+2]" is appended.
    if (text.size() > kMaxTextLength) {
        const qsizetype cut = text.size() - kMaxTextLength;
        text.truncate(kMaxTextLength);
        text += QStringLiteral("…[+%1]").arg(cut);
    }
    return text;
}

void TJournal::BeginRun(const QString &workflow, const QString &button)
{
    // The id is pid.count, for example "4242.3". The count is never reset, so ids stay distinct
    // within a process even after runs have ended.
    runs_.push_back(
        {QStringLiteral("%1.%2").arg(QCoreApplication::applicationPid()).arg(++runsBegun_),
         workflow});
    Write("start", {{"workflow", workflow}, {"button", button}});
}

void TJournal::EndRun(const char *how)
{
    // An EndRun with no open run writes nothing.
    if (runs_.empty())
        return;
    Write("end", {{"workflow", runs_.back().workflow}, {"result", QLatin1String(how)}});
    runs_.pop_back();
}

void TJournal::Navigation(const QUrl &address, int status, const QString &error)
{
    std::vector<std::pair<const char *, QJsonValue>> fields{
        {"address", address.toString(QUrl::FullyEncoded)}};
    // A positive status wins; the error is written only when the status is 0 or below.
    if (status > 0)
        fields.emplace_back("status", status);
    else if (!error.isEmpty())
        fields.emplace_back("error", error);
    Write("navigation", std::move(fields));
}

void TJournal::Attached(const QString &typed, const QString &file, const QByteArray &content)
{
    // A photo may weigh 20 MiB: it is hashed only for a line that is written.
    if (!Writing())
        return;
    const QString sha256 =
        QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
    Write("attach",
          {{"typed", typed}, {"file", file}, {"size", qint64(content.size())}, {"sha256", sha256}});
}

void TJournal::Refused(const QString &typed, const QString &file, const QString &reason)
{
    Write("refuse", {{"typed", typed}, {"file", file}, {"reason", reason}});
}

void TJournal::Click(const QString &name, const QString &type)
{
    Write("click", {{"name", name}, {"type", type}});
}

void TJournal::StockState(const QString &stockFile, const QString &reference, const QString &state,
                          const QString &detail)
{
    std::vector<std::pair<const char *, QJsonValue>> fields{
        {"file", stockFile}, {"reference", reference}, {"state", state}};
    if (!detail.isEmpty())
        fields.emplace_back("detail", detail);
    Write("stock", std::move(fields), true);
}

void TJournal::RefusedHost(const QString &host, const QUrl &example)
{
    Write("refused-host",
          {{"host", host}, {"address", example.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)}},
          true);
}

void TJournal::RefusedDownload(const QUrl &address)
{
    Write("refused-download", {{"address", address.toString(QUrl::RemoveUserInfo)}}, true);
}

void TJournal::ErrorShown(const QString &text)
{
    Write("error", {{"text", text}});
}

void TJournal::Write(const char *event, std::vector<std::pair<const char *, QJsonValue>> fields,
                     bool outsideRuns)
{
    // A line is written when a run is open with a path, or when it is an outsideRuns line and a
    // path is set.
    if (!Writing() && !(outsideRuns && !path_.isEmpty()))
        return;
    QByteArray line =
        "{\"time\":" + Encoded(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    // The innermost run's id is attached whenever a run is open, even to outsideRuns lines.
    if (!runs_.empty())
        line += ",\"run\":" + Encoded(runs_.back().id);
    line += ",\"event\":" + Encoded(QLatin1String(event));
    for (auto &[key, value] : fields) {
        // Only string values are masked and cut; numbers go as they are.
        if (value.isString())
            value = Concealed(value.toString());
        line += ",\"" + QByteArray(key) + "\":" + Encoded(value);
    }
    line += "}\n";
    Append(line);
}

bool TJournal::EnsureOpen()
{
    if (fd_ >= 0)
        return true;
    if (const int error = MakeFolder(QFileInfo(path_).path())) {
        Fail(error);
        return false;
    }
    fd_ = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC,
                 0600);
    if (fd_ < 0) {
        Fail(errno);
        return false;
    }
    return true;
}

bool TJournal::Append(const QByteArray &line)
{
    // The lock file is never renamed: every instance locks the same one,
    // whichever journal file it has open.
    if (lockFd_ < 0 && MakeFolder(QFileInfo(path_).path()) == 0)
        lockFd_ = ::open(QFile::encodeName(path_ + QStringLiteral(".lock")).constData(),
                         O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Without a lock (a file system that has none) the line is still written.
    const bool locked = lockFd_ >= 0 && ::flock(lockFd_, LOCK_EX) == 0;
    // The line is still attempted when no lock could be taken.
    const bool appended = AppendLocked(line);
    if (locked)
        ::flock(lockFd_, LOCK_UN);
    return appended;
}

bool TJournal::AppendLocked(const QByteArray &line)
{
    const QByteArray path = QFile::encodeName(path_);
    struct stat open {};
    struct stat named {};
    // Another instance of the tool may have rotated the file since it was
    // opened here.
    if (fd_ >= 0 && (::fstat(fd_, &open) != 0 || ::stat(path.constData(), &named) != 0 ||
                     open.st_ino != named.st_ino || open.st_dev != named.st_dev)) {
        ::close(fd_);
        // Resetting makes EnsureOpen open the file now bearing the name, rather than append to the
        // renamed one.
        fd_ = -1;
    }
    if (!EnsureOpen() || ::fstat(fd_, &open) != 0)
        return false;
    // Rotation happens only when the file is not empty and the line would pass the limit. With a
    // limit of 100, a 90-byte file and a 20-byte line, the file becomes .1. A single line over the
    // limit still goes into an empty file.
    if (open.st_size > 0 && open.st_size + line.size() > rotateBytes_) {
        // The rename replaces any earlier .1, and its result is not checked.
        const QByteArray older = path + ".1";
        ::rename(path.constData(), older.constData());
        ::close(fd_);
        fd_ = -1;
        // The fresh fstat gives the new file's size, which the take-back below truncates to.
        if (!EnsureOpen() || ::fstat(fd_, &open) != 0)
            return false;
    }
    ssize_t written;
    // A write interrupted by a signal is retried.
    do
        written = ::write(fd_, line.constData(), size_t(line.size()));
    while (written < 0 && errno == EINTR);
    if (written == line.size())
        return true;
    // A full disk may take part of the line: it is taken back, so that the
    // next line does not continue a broken one.
    const int error = written < 0 ? errno : ENOSPC;
    if (written > 0) {
        // Truncating to the size measured before the write removes the partial line; the lock
        // keeps other instances' lines out of that range.
        [[maybe_unused]] const int truncated = ::ftruncate(fd_, open.st_size);
    }
    ::close(fd_);
    fd_ = -1;
    Fail(error);
    return false;
}

void TJournal::Fail(int error)
{
    // Only the first failure prints; later ones stay silent until Open resets warned_.
    if (std::exchange(warned_, true))
        return;
    std::fprintf(
        stderr,
        "nvk: warning: the journal %s cannot be written (%s); the workflows go on without it\n",
        qPrintable(QDir::toNativeSeparators(path_)), std::strerror(error));
}

TJournal &Journal()
{
    // Built on the first call; its destructor closes the descriptors at exit.
    static TJournal journal;
    return journal;
}
