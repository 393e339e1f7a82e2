#include "journal/journal.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

QList<QByteArray> Lines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.isEmpty() || text.endsWith('\n')) << path.toStdString();
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast();
    return lines;
}

} // namespace

// Past its size the journal goes on in a new file; the one before is kept
// whole, the one before that goes. The password shows nowhere, not even
// inside an address or an error's text.
TEST(JournalTest, RotatesPastItsSizeKeepingOneOlderFileOfWholeLines)
{
    QTemporaryDir home;
    const QString path = home.path() + QStringLiteral("/state/nvk/journal.jsonl");
    TJournal journal;
    journal.Open(path, 1000);
    journal.Conceal(QStringLiteral("pa ss"));
    journal.BeginRun(QStringLiteral("Delete ALL"), QStringLiteral("BtnGoDeleteAll"));
    const int pages = 40;
    for (int i = 0; i < pages; ++i)
        journal.Navigation(QUrl(QStringLiteral("http://site.test/ai?passwd=pa%20ss&n=%1").arg(i)),
                           200, {});
    journal.ErrorShown(QStringLiteral("Mot de passe « pa ss » refusé."));
    journal.EndRun("error");

    const QList<QByteArray> older = Lines(path + QStringLiteral(".1"));
    const QList<QByteArray> newer = Lines(path);
    ASSERT_FALSE(older.isEmpty());
    ASSERT_FALSE(newer.isEmpty());
    EXPECT_LE(QFile(path + QStringLiteral(".1")).size(), 1000);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".2")));

    // The kept lines are the last ones written, in order, each one whole.
    const QList<QByteArray> kept = older + newer;
    QStringList addresses;
    for (const QByteArray &line : kept) {
        EXPECT_FALSE(line.contains("pa ss") || line.contains("pa%20ss")) << line.toStdString();
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        ASSERT_FALSE(entry.isEmpty()) << line.toStdString();
        if (entry.value(QLatin1String("event")) == QLatin1String("navigation"))
            addresses.append(entry.value(QLatin1String("address")).toString());
    }
    ASSERT_FALSE(addresses.isEmpty());
    for (qsizetype i = 0; i < addresses.size(); ++i)
        EXPECT_TRUE(
            addresses[i].endsWith(QStringLiteral("&n=%1").arg(pages - addresses.size() + i)))
            << addresses[i].toStdString();
    const QJsonObject error = QJsonDocument::fromJson(kept[kept.size() - 2]).object();
    EXPECT_EQ(error.value(QLatin1String("text")), QStringLiteral("Mot de passe « *** » refusé."));
    const QJsonObject end = QJsonDocument::fromJson(kept.last()).object();
    EXPECT_EQ(end.value(QLatin1String("result")), QLatin1String("error"));
    EXPECT_EQ(end.value(QLatin1String("workflow")), QLatin1String("Delete ALL"));
}

// Two instances of the tool appending to one journal at once: the file is
// rotated once, not once by each, so no line written is lost to a second
// rotation, and every line stays whole. A page's 2 MB address is cut.
TEST(JournalTest, TwoInstancesRotateOnceAndLongTextsAreCut)
{
    QTemporaryDir home;
    const QString path = home.path() + QStringLiteral("/nvk/journal.jsonl");
    const int linesEach = 1500;
    pid_t writers[2];
    for (pid_t &writer : writers) {
        writer = ::fork();
        if (writer == 0) {
            TJournal journal;
            // About 300 KB in all: one rotation, the older file kept.
            journal.Open(path, 200 * 1024);
            journal.BeginRun(QStringLiteral("GO"), QStringLiteral("Button1"));
            for (int i = 0; i < linesEach; ++i)
                journal.Click(QStringLiteral("n%1").arg(i), QStringLiteral("submit"));
            ::_exit(0);
        }
    }
    for (const pid_t writer : writers) {
        int status = 0;
        ::waitpid(writer, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const QList<QByteArray> kept = Lines(path + QStringLiteral(".1")) + Lines(path);
    int clicks = 0;
    for (const QByteArray &line : kept) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        ASSERT_FALSE(entry.isEmpty()) << line.toStdString();
        clicks += entry.value(QLatin1String("event")) == QLatin1String("click");
    }
    EXPECT_EQ(clicks, 2 * linesEach);

    TJournal journal;
    journal.Open(path);
    journal.BeginRun(QStringLiteral("GO"), QStringLiteral("Button1"));
    journal.Navigation(QUrl(QStringLiteral("http://site.test/?q=") + QString(2'000'000, 'a')), 200,
                       {});
    const QJsonObject entry = QJsonDocument::fromJson(Lines(path).last()).object();
    const QString address = entry.value(QLatin1String("address")).toString();
    const QString mark = QStringLiteral("…[+%1]").arg(20 + 2'000'000 - TJournal::kMaxTextLength);
    EXPECT_EQ(address.size(), TJournal::kMaxTextLength + mark.size());
    EXPECT_TRUE(address.endsWith(QStringLiteral("aaa") + mark)) << address.right(20).toStdString();
}

// What a page or the user does outside any workflow (a request the engine
// refused, an ad the user validated on the page) is written with no run;
// what a workflow does, under its run; nothing before the journal is opened.
TEST(JournalTest, LinesOutsideRunsHaveNoRunAndTheOthersTheirs)
{
    QTemporaryDir home;
    const QString path = home.path() + QStringLiteral("/journal.jsonl");
    TJournal journal;
    journal.RefusedHost(QStringLiteral("early.test"), QUrl(QStringLiteral("http://early.test/")));
    journal.Open(path);
    journal.RefusedHost(QStringLiteral("pub.ailleurs.test"),
                        QUrl(QStringLiteral("http://user:pw@pub.ailleurs.test/t.js?id=42")));
    journal.Click(QStringLiteral("validate"), QStringLiteral("submit"));
    journal.BeginRun(QStringLiteral("Préparer"), QStringLiteral("BtnPrepare"));
    journal.StockState(QStringLiteral("/stock/stock.csv"), QStringLiteral("VO-1"),
                       QStringLiteral("erreur"), QStringLiteral("photo non prise par la page"));
    journal.EndRun("done");
    journal.StockState(QStringLiteral("/stock/stock.csv"), QStringLiteral("VO-2"),
                       QStringLiteral("validé"), {});
    journal.RefusedDownload(QUrl(QStringLiteral("http://annonces.nvk.test/ai/export.csv")));

    QStringList seen;
    for (const QByteArray &line : Lines(path)) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        QStringList parts{entry.value(QLatin1String("event")).toString()};
        for (const char *key : {"run", "host", "address", "reference", "state", "detail"}) {
            if (entry.contains(QLatin1String(key)))
                parts.append(QLatin1String(key) + '=' + entry.value(QLatin1String(key)).toString());
        }
        seen.append(parts.join(' ').replace(QRegularExpression(QStringLiteral("run=[0-9.]+")),
                                            QStringLiteral("run")));
    }
    EXPECT_EQ(seen, QStringList({
                        "refused-host host=pub.ailleurs.test address=http://pub.ailleurs.test/t.js",
                        "start run",
                        "stock run reference=VO-1 state=erreur detail=photo non prise par la page",
                        "end run",
                        "stock reference=VO-2 state=validé",
                        "refused-download address=http://annonces.nvk.test/ai/export.csv",
                    }));
}
