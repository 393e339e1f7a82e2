// The stock run on a host that stands for the main window: each car's
// preparation and each deletion answer as the test says, and an Escape or a
// close is the abort the window's waits throw. What is checked is what the
// run does with them: the order of the cars, their states, the series kept
// or dropped, the status line, and whether it says it runs.
#include "automation/errors.h"
#include "photos/photocopier.h"
#include "stock/stock.h"
#include "stock/stockstates.h"
#include "stockwindow/stockhost.h"
#include "stockwindow/stockmodel.h"
#include "stockwindow/stockrun.h"
#include "workflows/carpreparation.h"
#include "workflows/workflowreport.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

const QString kAction = QStringLiteral("http://annonces.nvk.test/ai/valider");

class TFakeHost : public TStockHost, public TWorkflowReport {
public:
    // What each car's preparation comes to, by reference; a car without an
    // entry is left to validate.
    std::map<QString, std::function<TCarOutcome()>> Outcomes;
    std::function<void()> DuringDeletion;
    // What the run asked and said, in order.
    QStringList Calls;
    QStringList Outcomes_;
    QStringList LastDetails;
    // The run's own view of itself while the host works.
    const TStockRun *Run = nullptr;
    bool RunningDuringWork = true;

    bool RunWorkflow(const QString &caption, const QString &objectName,
                     const std::function<void()> &body) override
    {
        Calls.append(QStringLiteral("workflow %1 %2").arg(caption, objectName));
        // As the main window runs them: an abort ends the workflow quietly.
        try {
            body();
            return true;
        } catch (const EAbort &) {
            Calls.append(QStringLiteral("aborted"));
            return false;
        }
    }
    TWorkflowReport &Report() override { return *this; }
    TCarOutcome PrepareCar(const TStockCar &car, const TAdvertiserProfile &, const TPhotoUpload &,
                           bool validate, const QString &label) override
    {
        Calls.append(QStringLiteral("prepare %1 %2%3")
                         .arg(car.Reference, label, validate ? " validate" : ""));
        RunningDuringWork = RunningDuringWork && Run->Running();
        const QString detail = car.Reference + QStringLiteral(" : formulaire rempli");
        if (const auto outcome = Outcomes.find(car.Reference); outcome != Outcomes.end()) {
            TCarOutcome given = outcome->second();
            given.Details.prepend(detail);
            return given;
        }
        TCarOutcome ready;
        ready.Details.append(detail);
        ready.Kind = TCarOutcome::TKind::ReadyToValidate;
        ready.Photos = 2;
        ready.PhotosTaken = 2;
        ready.ActionUrl = kAction;
        return ready;
    }
    void DeleteAds(const QStringList &numbers, const QString &title,
                   const TDeleted &deleted) override
    {
        Calls.append(QStringLiteral("delete %1 %2").arg(numbers.join(','), title));
        RunningDuringWork = RunningDuringWork && Run->Running();
        if (DuringDeletion)
            DuringDeletion();
        for (int i = 0; i < numbers.size(); ++i)
            deleted(i, i == 0 ? QStringLiteral("mot de passe envoyé")
                              : QStringLiteral("page non chargée"));
    }
    TAccountPassword &Account() override { std::abort(); }

    void Progress(const QString &) override {}
    void Steps(int, int) override {}
    void Outcome(const QString &text, const QStringList &details) override
    {
        Outcomes_.append(text);
        LastDetails = details;
    }
};

TCarOutcome Validated()
{
    TCarOutcome outcome;
    outcome.Kind = TCarOutcome::TKind::Validated;
    return outcome;
}

TCarOutcome Failed()
{
    TCarOutcome outcome;
    outcome.Reason = QStringLiteral("page du formulaire non chargée");
    return outcome;
}

TStock Stock()
{
    TStock stock;
    stock.Path = QStringLiteral("/stock/stock.csv");
    stock.Folder = QStringLiteral("/stock");
    const struct {
        const char *Reference;
        bool Faulty;
        bool Sold;
        const char *AdNumber;
    } cars[] = {
        {"VO-1", false, false, ""}, {"VO-2", false, true, "147230215"},
        {"VO-3", true, true, "1"},  {"VO-4", false, false, ""},
        {"VO-5", false, true, ""},  {"VO-6", false, true, "144737339"},
        {"VO-7", false, false, ""},
    };
    for (const auto &c : cars) {
        TStockCar car;
        car.Reference = QString::fromLatin1(c.Reference);
        car.Sold = c.Sold;
        car.AdNumber = QString::fromLatin1(c.AdNumber);
        if (c.Faulty)
            car.Problems.append(QStringLiteral("prix illisible"));
        stock.Cars.append(car);
    }
    return stock;
}

class StockRunTest : public testing::Test {
protected:
    StockRunTest()
    {
        model.Reset(Stock());
        host.Run = &run;
        QObject::connect(&run, &TStockRun::stateChanged,
                         [this](int row, TStockState::TKind kind, const QString &text) {
                             states.append(QStringLiteral("%1 %2 %3")
                                               .arg(model.Stock().Cars[row].Reference,
                                                    TStockStates::Label(kind), text)
                                               .trimmed());
                         });
        QObject::connect(&run, &TStockRun::notice,
                         [this](const QString &text) { notices.append(text); });
    }

    void Prepare(const QList<int> &rows, bool validate = false)
    {
        run.Prepare(rows, validate, QStringLiteral("Préparer"), QStringLiteral("BtnPrepare"));
    }
    void Next() { run.Next(false, QStringLiteral("Suivant"), QStringLiteral("BtnNext")); }

    TStockStates stockStates;
    TStockModel model{stockStates};
    TFakeHost host;
    QTemporaryDir cacheFolder;
    TPhotoCache cache{cacheFolder.path()};
    TPhotoCopier copier{nullptr, &cache};
    TStockRun run{host, model, copier};
    QStringList states;
    QStringList notices;
};

// A series goes car after car in the order given, the file's faulty cars
// and its sold cars left aside, and stops at the first car left for the user to validate; the
// user's own validation on the page (and only the form's address answered
// with success) marks it, « Suivant » goes on with the rest, and the
// series' summary and its tooltip count all its cars, not only those after
// the pause.
TEST_F(StockRunTest, ASeriesWaitsForTheUsersValidationThenGoesOn)
{
    host.Outcomes[QStringLiteral("VO-4")] = Validated;
    host.Outcomes[QStringLiteral("VO-7")] = Failed;
    Prepare({3, 2, 0, 5, 6});
    EXPECT_EQ(host.Calls,
              QStringList({"workflow Préparer BtnPrepare", "prepare VO-4 Véhicule 1 sur 3",
                           "prepare VO-1 Véhicule 2 sur 3"}));
    EXPECT_EQ(states, QStringList({"VO-4 validé", "VO-1 prêt à valider"}));
    ASSERT_EQ(host.Outcomes_.size(), 1);
    EXPECT_TRUE(host.Outcomes_[0].startsWith(
        "VO-1 prêt à valider : 2 photos sur 2 prises par la page ; vérifiez l'annonce"))
        << host.Outcomes_[0].toStdString();
    EXPECT_TRUE(host.Outcomes_[0].endsWith("(« Suivant » : véhicule suivant)"));
    EXPECT_TRUE(host.RunningDuringWork);
    EXPECT_FALSE(run.Running());

    // Other pages, or the form's refused, do not validate the car.
    run.PageLoaded(QUrl(QStringLiteral("http://annonces.nvk.test/ai/form")), 200);
    run.PageLoaded(QUrl(kAction), 500);
    run.PageLoaded(QUrl(kAction), 0);
    EXPECT_EQ(states.size(), 2);
    run.PageLoaded(QUrl(kAction + QStringLiteral("#haut")), 201);
    EXPECT_EQ(states.last(), "VO-1 validé");
    EXPECT_EQ(notices, QStringList({"VO-1 validé sur la page ; « Suivant » : véhicule suivant"}));
    run.PageLoaded(QUrl(kAction), 200);
    EXPECT_EQ(states.size(), 3);

    host.Calls.clear();
    Next();
    EXPECT_EQ(host.Calls,
              QStringList({"workflow Suivant BtnNext", "prepare VO-7 Véhicule 3 sur 3"}));
    EXPECT_EQ(states.last(), "VO-7 erreur page du formulaire non chargée");
    EXPECT_EQ(host.Outcomes_.last(), "Préparation terminée : 3 annonces : 2 validées, 1 en erreur");
    EXPECT_EQ(host.LastDetails,
              QStringList({"VO-4 : formulaire rempli", "VO-1 : formulaire rempli",
                           "VO-1 : annonce validée sur la page", "VO-7 : formulaire rempli",
                           "VO-7 : erreur : page du formulaire non chargée"}));
    Next();
    EXPECT_EQ(notices.last(), "Plus aucun véhicule à préparer dans cette série");

    // Only faulty or sold cars, or none: nothing runs; a sold car says so.
    host.Calls.clear();
    Prepare({2, 1});
    Prepare({});
    EXPECT_TRUE(host.Calls.isEmpty());
    EXPECT_EQ(notices.mid(notices.size() - 2),
              QStringList({"Aucun véhicule à préparer : ceux choisis ont des erreurs dans le "
                           "fichier ou sont vendus",
                           "Sélectionnez les véhicules à préparer"}));
    EXPECT_EQ(model.StateText(4), "vendu");
    EXPECT_EQ(model.Summary(), "stock.csv : 7 véhicules (3 à préparer, 3 vendus, 1 avec des "
                               "erreurs dans le fichier), 0 photo");
}

// An Escape or a close during a car's preparation is the abort the waits
// throw: the car keeps its state, the rest of the series is dropped, the
// busy row is cleared, and the run is idle again.
TEST_F(StockRunTest, AnAbortMidSeriesDropsTheRest)
{
    host.Outcomes[QStringLiteral("VO-1")] = Validated;
    host.Outcomes[QStringLiteral("VO-4")] = [&]() -> TCarOutcome {
        EXPECT_EQ(model.StateText(3), "en préparation");
        throw EAbort("Operation aborted");
    };
    Prepare({0, 3, 6}, true);
    EXPECT_EQ(host.Calls,
              QStringList({"workflow Préparer BtnPrepare", "prepare VO-1 Véhicule 1 sur 3 validate",
                           "prepare VO-4 Véhicule 2 sur 3 validate", "aborted"}));
    EXPECT_EQ(states, QStringList({"VO-1 validé"}));
    EXPECT_FALSE(run.Running());
    EXPECT_NE(model.StateText(3), "en préparation");
    Next();
    EXPECT_EQ(notices.last(), "Plus aucun véhicule à préparer dans cette série");
}

// The sold cars with an ad number, and only those the file gets right, have
// their ads deleted in one workflow; each gets its deletion's state. While
// it runs, a preparation asked for (a click held during a wait) does
// nothing.
TEST_F(StockRunTest, TheSoldCarsAdsAreDeletedOneWorkflow)
{
    const QList<int> sold = run.SoldRows();
    EXPECT_EQ(sold, QList<int>({1, 5}));
    host.DuringDeletion = [&] { Prepare({0}); };
    run.DeleteSold(sold, QStringLiteral("Supprimer les vendus"), QStringLiteral("BtnDeleteSold"));
    EXPECT_EQ(host.Calls, QStringList({"workflow Supprimer les vendus BtnDeleteSold",
                                       "delete 147230215,144737339 2 annonces de vendus : "}));
    EXPECT_EQ(states, QStringList({"VO-2 suppression mot de passe envoyé",
                                   "VO-6 suppression page non chargée"}));
    EXPECT_TRUE(host.RunningDuringWork);
    EXPECT_FALSE(run.Running());
}

// The number the site gave an ad, entered in the table where the file has
// none: digits alone (blanks between groups taken out), kept with the car's
// state across a restart and a new state, and used to delete a sold car's
// ad; the file's own number is not edited there.
TEST(StockModelTest, AnAdNumberEnteredInTheTableIsCheckedKeptAndUsed)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("stock-states.json"));
    const QString account = QStringLiteral("annonces.nvk.test 730214658");
    TStockStates states(path);
    TStockModel model(states);
    model.Reset(Stock());
    model.SetAccount(account);
    QStringList refused;
    QObject::connect(&model, &TStockModel::adNumberRefused,
                     [&](const QString &problem) { refused.append(problem); });
    const QModelIndex sold = model.index(4, TStockModel::AdNumber);
    EXPECT_TRUE(model.flags(sold) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(1, TStockModel::AdNumber)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(sold, QStringLiteral("16O000001"), Qt::EditRole));
    EXPECT_EQ(refused, QStringList({"VO-5 : « 16O000001 » n'est pas un numéro d'annonce, des "
                                    "chiffres seuls sont attendus"}));
    EXPECT_TRUE(model.setData(sold, QStringLiteral(" 160 000 001 "), Qt::EditRole));
    EXPECT_EQ(model.data(sold, Qt::DisplayRole).toString(), QStringLiteral("160000001"));
    EXPECT_EQ(model.data(model.index(1, TStockModel::AdNumber), Qt::DisplayRole).toString(),
              QStringLiteral("147230215"));

    TStockStates again(path);
    EXPECT_EQ(again.Load(account), QString());
    TStockModel reopened(again);
    reopened.Reset(Stock());
    reopened.SetAccount(account);
    EXPECT_EQ(reopened.AdNumberOf(4), QStringLiteral("160000001"));
    again.Set(account, QStringLiteral("VO-5"), {TStockState::TKind::Validated, {}, {}});
    EXPECT_EQ(reopened.AdNumberOf(4), QStringLiteral("160000001"));
    TFakeHost host;
    QTemporaryDir cacheFolder;
    TPhotoCache cache{cacheFolder.path()};
    TPhotoCopier copier{nullptr, &cache};
    TStockRun run(host, reopened, copier);
    EXPECT_EQ(run.SoldRows(), QList<int>({1, 4, 5}));
}

} // namespace

int main(int argc, char **argv)
{
    // The advertiser's profile the run reads is the test's own.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    qputenv("XDG_STATE_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
