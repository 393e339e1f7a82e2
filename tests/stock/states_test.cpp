/*
 * Tests the store of car states, kept per account and per car reference, and what uses it. Each
 * state has a kind, a text, a time and the snapshot of what was posted. Set writes the file, so a
 * second instance on the same path sees the states after Load. The tests cover account keys and a
 * restart, carrying over a version 1 file kept by stock path, setting aside an unreadable file,
 * the bound on kept states, the CSV report, and the changes made since posting.
 */
#include "stock/advertiserprofile.h"
#include "stock/csvtable.h"
#include "stock/postedcar.h"
#include "stock/stockcar.h"
#include "stock/stockfile.h"
#include "stock/stockreport.h"
#include "stock/stockstates.h"
#include "stock/textdecoder.h"
#include "tests/support/stockfiles.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using TKind = TStockState::TKind;

namespace {

// A fixed UTC time, so the expected ISO strings depend on neither the clock nor the machine's
// zone.
const QDateTime kMonday(QDate(2024, 3, 11), QTime(9, 30), QTimeZone::utc());

// Renders a state as label|text|UTC ISO time; an invalid time leaves the last field empty, as R4's
// does.
std::string Described(const TStockState &state)
{
    return (TStockStates::Label(state.Kind) + QLatin1Char('|') + state.Text + QLatin1Char('|') +
            state.Time.toUTC().toString(Qt::ISODate))
        .toStdString();
}

} // namespace

// The states are the user's and belong to the account the cars are posted
// with, whatever file they came in: they come back after a restart; a
// SIREN written with spaces is the same company; another company has its
// own.
TEST(StockStatesTest, ComeBackAfterARestartForTheirAccount)
{
    QTemporaryDir folder;
    qputenv("XDG_STATE_HOME", folder.path().toUtf8());
    TAdvertiserProfile profile;
    // The key is the host, a space and the profile's SIREN without spaces. The default profile
    // already holds one, and writing it with spaces changes nothing.
    const QString account = TStockStates::Account(QStringLiteral("annonces.nvk.test"), profile);
    EXPECT_EQ(account, QStringLiteral("annonces.nvk.test 730214658"));
    profile.Siren = QStringLiteral("730 214 658");
    EXPECT_EQ(TStockStates::Account(QStringLiteral("annonces.nvk.test"), profile), account);
    profile.Siren.clear();
    // Without a SIREN, the e-mail takes its place, trimmed and lower-cased.
    profile.Email = QStringLiteral(" Contact@Garage.test ");
    const QString other = TStockStates::Account(QStringLiteral("annonces.nvk.test"), profile);
    EXPECT_EQ(other, QStringLiteral("annonces.nvk.test contact@garage.test"));
    {
        TStockStates states;
        EXPECT_EQ(states.Load(account), QString());
        QString error;
        ASSERT_TRUE(
            states.Set(account, QStringLiteral("R1"), {TKind::Validated, {}, kMonday}, &error))
            << error.toStdString();
        states.Set(account, QStringLiteral("R2"),
                   {TKind::Error, QStringLiteral("photo refusée « 1.jpg »"), kMonday.addSecs(60)});
        // R3 is set with no time, yet it comes back with a valid one, so a missing time is filled
        // in.
        states.Set(account, QStringLiteral("R3"), {TKind::ReadyToValidate, {}, {}});
        states.Set(account, QStringLiteral("R4"), {TKind::ReadyToValidate, {}, kMonday});
        // Setting an empty state replaces R4's earlier state: it reads back as "à préparer" with
        // no time.
        states.Set(account, QStringLiteral("R4"), {});
    }
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("nvk/stock-states.json"))));
    TStockStates states;
    EXPECT_EQ(states.Load(account), QString());
    EXPECT_EQ(Described(states.State(account, QStringLiteral("R1"))),
              "validé||2024-03-11T09:30:00Z");
    EXPECT_EQ(Described(states.State(account, QStringLiteral("R2"))),
              "erreur|photo refusée « 1.jpg »|2024-03-11T09:31:00Z");
    EXPECT_EQ(states.State(account, QStringLiteral("R3")).Kind, TKind::ReadyToValidate);
    EXPECT_TRUE(states.State(account, QStringLiteral("R3")).Time.isValid());
    EXPECT_EQ(Described(states.State(account, QStringLiteral("R4"))), "à préparer||");
    // Another account does not see these states; an unknown reference reads as ToPrepare.
    EXPECT_EQ(states.State(other, QStringLiteral("R1")).Kind, TKind::ToPrepare);
    qunsetenv("XDG_STATE_HOME");
}

// The states an earlier version kept by stock file are all carried over to
// the account in use, once: a reference kept for two files keeps its latest
// state, and the old file stays beside, as it was.
TEST(StockStatesTest, StatesKeptByFileAreCarriedOverToTheAccount)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("stock-states.json"));
    // Version 1 keys states by stock file path. R1 is in both files, and its later state, the
    // error in stock-2.csv, wins. R2 and R3 each come from one file.
    const QByteArray before =
        "{\"version\":1,\"stocks\":{"
        "\"/home/garage/stock.csv\":{\"R1\":{\"kind\":\"validated\",\"text\":\"\","
        "\"time\":\"2024-03-11T09:30:00.000Z\"},\"R2\":{\"kind\":\"ready\",\"text\":\"\","
        "\"time\":\"2024-03-11T09:31:00.000Z\"}},"
        "\"/home/garage/stock-2.csv\":{\"R1\":{\"kind\":\"error\",\"text\":\"refusée\","
        "\"time\":\"2024-03-12T09:30:00.000Z\"},\"R3\":{\"kind\":\"deletion\",\"text\":"
        "\"supprimée\",\"time\":\"2024-03-10T09:30:00.000Z\"}}}}";
    testfiles::Write(path, before);
    const QString account = QStringLiteral("annonces.nvk.test 730214658");
    // The first start carries the states over. The second must give the same results, and the .v1
    // copy must still hold the original bytes both times; by the end the file is version 2.
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        TStockStates states(path);
        EXPECT_EQ(states.Load(account), QString());
        EXPECT_EQ(Described(states.State(account, QStringLiteral("R1"))),
                  "erreur|refusée|2024-03-12T09:30:00Z");
        EXPECT_EQ(Described(states.State(account, QStringLiteral("R2"))),
                  "prêt à valider||2024-03-11T09:31:00Z");
        EXPECT_EQ(Described(states.State(account, QStringLiteral("R3"))),
                  "suppression|supprimée|2024-03-10T09:30:00Z");
        QFile old(path + QStringLiteral(".v1"));
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), before);
    }
    QFile now(path);
    ASSERT_TRUE(now.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(now.readAll())["version"].toInt(), 2);
}

// A file the tool cannot read as its own is set aside, never lost, and the
// states begin anew.
TEST(StockStatesTest, SetsAsideAFileItCannotRead)
{
    // The four inputs are truncated JSON, a JSON array, an unknown version, and raw bytes. The
    // last is built with its length of 11 so that the leading NUL is kept.
    const QByteArray corrupt[] = {"{\"version\":1,\"stocks\":{\"/a.csv\":{\"R1\":", "[1, 2]",
                                  "{\"version\":3,\"accounts\":{}}",
                                  QByteArray("\x00\xFF\xFE garbage", 11)};
    for (const QByteArray &bytes : corrupt) {
        SCOPED_TRACE(bytes.toStdString());
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("stock-states.json"));
        testfiles::Write(path, bytes);
        TStockStates states(path);
        // Load without an account mentions the setting aside in its message, and the bytes are
        // kept unchanged in a .bad file beside the path.
        EXPECT_TRUE(states.Load().contains(QStringLiteral("mis de côté")));
        QFile aside(path + QStringLiteral(".bad"));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), bytes);
        // After the file is set aside, the store starts empty and can still be written; a second
        // instance then loads the new file without a problem.
        EXPECT_EQ(states.State(QStringLiteral("/a.csv"), QStringLiteral("R1")).Kind,
                  TKind::ToPrepare);
        ASSERT_TRUE(states.Set(QStringLiteral("/a.csv"), QStringLiteral("R1"),
                               {TKind::Validated, {}, kMonday}));
        TStockStates again(path);
        EXPECT_EQ(again.Load(), QString());
        EXPECT_EQ(again.State(QStringLiteral("/a.csv"), QStringLiteral("R1")).Kind,
                  TKind::Validated);
    }
}

// Past its bound the file loses the states of the account whose latest
// state is oldest, that account's oldest first; the states of each account
// set since stay.
TEST(StockStatesTest, KeepsTheStatesOfTheAccountsSetLatest)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("stock-states.json"));
    // A bound of 4 states, with sets at minutes 1 to 7. After b2 there are five states, and c,
    // whose latest is minute 3, loses c1. Then a, whose latest is minute 4, loses a1 and a2 as c2
    // and b3 arrive, leaving b1 b2 b3 c2.
    TStockStates states(path, 4);
    int minutes = 0;
    // "b3" sets reference R3 of account /b.csv; ++minutes makes each set one minute later than the
    // one before.
    for (const char *set : {"a1", "b1", "c1", "a2", "b2", "c2", "b3"})
        states.Set(QStringLiteral("/%1.csv").arg(QLatin1Char(set[0])),
                   QStringLiteral("R%1").arg(QLatin1Char(set[1])),
                   {TKind::Validated, {}, kMonday.addSecs(60 * ++minutes)});
    TStockStates reloaded(path, 4);
    reloaded.Load();
    QStringList kept;
    for (const char *stock : {"a", "b", "c"}) {
        for (const char *reference : {"1", "2", "3"}) {
            const TStockState state = reloaded.State(QStringLiteral("/%1.csv").arg(stock),
                                                     QStringLiteral("R%1").arg(reference));
            if (state.Kind != TKind::ToPrepare)
                kept.append(QString::fromUtf8(stock) + QString::fromUtf8(reference));
        }
    }
    EXPECT_EQ(kept.join(QLatin1Char(' ')).toStdString(), "b1 b2 b3 c2");
}

// The report is a CSV that Excel's « CSV UTF-8 » would write, and that reads
// back cell for cell; a page's text cannot become a formula.
TEST(StockStatesTest, ExportsAReportThatReadsBack)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("stock.csv"));
    // Three cars, where R3's price is not a number; R1 and R2 get states and R3 gets none.
    testfiles::Write(path, "référence;titre;description;prix\r\nR1;Clio;d;1\r\nR2;308;d;2\r\n"
                           "R3;C3 « Feel »;d;douze mille\r\n");
    const TStock stock = TStockFile::Read(path);
    ASSERT_EQ(stock.Cars.size(), 3);
    TStockStates states(folder.filePath(QStringLiteral("states.json")));
    const QString account = QStringLiteral("annonces.nvk.test 730214658");
    states.Set(account, QStringLiteral("R1"), {TKind::Validated, {}, kMonday});
    // This detail begins with '=' and holds the separator, quotes and a line break, to check
    // quoting and that it is not taken as a formula.
    states.Set(account, QStringLiteral("R2"),
               {TKind::Error, QStringLiteral("=refusée; \"photo\"\nlourde"), kMonday});
    const QString report = folder.filePath(QStringLiteral("rapport.csv"));
    QString error;
    ASSERT_TRUE(TStockReport::Export(report, stock, states, account, &error))
        << error.toStdString();

    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The report starts with the UTF-8 byte order mark and its header. Equal counts of CRLF and LF
    // mean every line break, even the one inside a cell, is written as CRLF.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"
                                 "référence;titre;état;date;détail\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n'));
    QString encoding;
    // The report is read back the way a stock file is read: decoded with its encoding reported,
    // then its separator guessed.
    const QByteArray text = TTextDecoder::Decode(bytes, &encoding).toUtf8();
    EXPECT_EQ(encoding, TTextDecoder::kUtf8Bom);
    ASSERT_EQ(TCsvTable::Separator(text), ';');
    TCsvTable table;
    table.Parse(text, ';', 10);
    QStringList rows;
    for (const TCsvRow &row : table.Rows())
        rows.append(QString::number(row.Line) + QLatin1Char(' ') +
                    row.Cells.join(QLatin1Char('|')));
    // Dates are written in local time as dd/MM/yyyy HH:mm, so the expected text is built the same
    // way and holds in any zone.
    const QString monday = kMonday.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    EXPECT_EQ(rows.join(QLatin1Char('\n')).toStdString(),
              (QStringLiteral(
                   "1 référence|titre|état|date|détail\n"
                   "2 R1|Clio|validé|%1|\n"
                   "3 R2|308|erreur|%1|'=refusée; \"photo\"\nlourde\n"
                   "5 R3|C3 « Feel »|erreur dans le fichier||ligne 4, prix : « douze mille » n'est "
                   "pas un nombre")
                   .arg(monday))
                  .toStdString());
}

// What a car's row says otherwise than the ad validated, in the user's
// words: a value shown with its old and new forms, a long text by its name,
// photos counted once they have been read; what was posted stays with the
// car's state across a restart and the states that follow.
TEST(StockStatesTest, SayWhatChangedSinceTheAdWasPosted)
{
    TStockCar car;
    car.Reference = QStringLiteral("VO-1");
    car.Title = QStringLiteral("Clio");
    car.Description = QStringLiteral("Belle");
    car.Price = QStringLiteral("12990");
    car.Mileage = QStringLiteral("45200");
    const QStringList photos{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // Snapshot records the car and its photos as posted; Changes lists nothing against the same
    // car, or when the snapshot is empty.
    const QJsonObject posted = postedcar::Snapshot(car, photos, photos);
    EXPECT_EQ(postedcar::Changes(posted, car, &photos), QStringList());
    EXPECT_EQ(postedcar::Changes({}, car, &photos), QStringList());

    TStockCar now = car;
    now.Price = QStringLiteral("11990");
    now.Description = QStringLiteral("Belle, révisée");
    now.Mileage.clear();
    // Against the posted photos a, b and c, the list a, x reads as "2 photos changées".
    const QStringList fewer{QStringLiteral("a"), QStringLiteral("x")};
    const QStringList changes = postedcar::Changes(posted, now, &fewer);
    // Long texts are named, not shown. Price and mileage show old → new, grouped with a narrow
    // no-break space and with the unit after a no-break space. A cleared value shows as "(vide)".
    EXPECT_EQ(changes, QStringList({QString::fromUtf8("description"),
                                    QString::fromUtf8("prix : 12\u202F990\u00A0€ → "
                                                      "11\u202F990\u00A0€"),
                                    QString::fromUtf8("kilométrage : 45\u202F200\u00A0km → "
                                                      "(vide)"),
                                    QString::fromUtf8("2 photos changées")}));
    // Photos not read yet are not compared.
    EXPECT_EQ(postedcar::Changes(posted, now, nullptr).size(), 3);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("stock-states.json"));
    const QString account = QStringLiteral("annonces.nvk.test 730214658");
    {
        TStockStates states(path);
        TStockState validated{TKind::Validated, {}, kMonday};
        validated.Posted = posted;
        states.Set(account, QStringLiteral("VO-1"), validated);
        // This later state carries no snapshot, yet after reload VO-1 still has the one set along
        // with Validated.
        states.Set(account, QStringLiteral("VO-1"),
                   {TKind::Deletion, QStringLiteral("mot de passe envoyé"), kMonday});
    }
    TStockStates states(path);
    EXPECT_EQ(states.Load(account), QString());
    EXPECT_EQ(states.State(account, QStringLiteral("VO-1")).Kind, TKind::Deletion);
    EXPECT_EQ(states.State(account, QStringLiteral("VO-1")).Posted, posted);
}
