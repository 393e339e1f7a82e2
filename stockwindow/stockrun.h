#pragma once

#include "stock/stockstate.h"

#include <QList>
#include <QObject>
#include <QString>

#include <deque>

class QUrl;
class TPhotoCopier;
struct TPhotoUpload;
struct TStockCar;
class TStockHost;
class TStockModel;

// What the stock window runs on the site, each a workflow of the main
// window's: the preparation of a series of cars, one after the other, each
// left « prêt à valider » for the user (who validates it on the page, which
// the run sees) or validated by the tool; and the deletion of the sold
// cars' ads. The cars are the model's; what becomes of each goes out as
// stateChanged.
class TStockRun : public QObject {
    Q_OBJECT

public:
    // The cars' photos go as the copier's upload copies.
    TStockRun(TStockHost &host, TStockModel &model, TPhotoCopier &copier,
              QObject *parent = nullptr);

    // Whether a preparation or a deletion runs now.
    bool Running() const { return activity_ != TActivity::Idle; }

    // Starts a series with these rows (those the file gets wrong are left
    // aside); with validate, the tool validates each ad itself. The caption
    // and name are those of the button that started it.
    void Prepare(const QList<int> &rows, bool validate, const QString &caption,
                 const QString &objectName);
    // The next car of the series.
    void Next(bool validate, const QString &caption, const QString &objectName);
    // The rows of the sold cars whose ad has a number.
    QList<int> SoldRows() const;
    // Deletes those cars' ads one after the other; the user has confirmed.
    void DeleteSold(const QList<int> &rows, const QString &caption, const QString &objectName);
    // Another stock was opened: the series and the car waiting go.
    void Forget();

    // A page the browser loaded, and how the site answered.
    void PageLoaded(const QUrl &url, int httpStatus);

signals:
    void stateChanged(int row, TStockState::TKind kind, const QString &text);
    // A line for the status line.
    void notice(const QString &text);

private:
    enum class TActivity { Idle, Preparing, Deleting };
    // The activity for the time of a scope, however the scope ends.
    class TBusy {
    public:
        TBusy(TActivity &activity, TActivity now) : activity_(activity) { activity_ = now; }
        ~TBusy() { activity_ = TActivity::Idle; }
        TBusy(const TBusy &) = delete;
        TBusy &operator=(const TBusy &) = delete;

    private:
        TActivity &activity_;
    };

    void PrepareQueue(bool validate);
    void DeleteAds(const QList<int> &rows);
    // Waits until the car's upload copies are made, those of the car after
    // it asked for next; false and *problem when one could not be made.
    bool AwaitCopies(const TStockCar &car, const QString &label, TPhotoUpload &upload,
                     QString *problem);

    TStockHost &host_;
    TStockModel &model_;
    TPhotoCopier &copier_;
    TActivity activity_ = TActivity::Idle;
    // The cars still to prepare in this series, by row, and how far it is:
    // those done, and of them those validated (by the tool or the user) and
    // those in error.
    std::deque<int> queue_;
    int runDone_ = 0;
    int runTotal_ = 0;
    int runValidated_ = 0;
    int runFailed_ = 0;
    // The status line's tooltip for the series: a line for each step of
    // each car.
    QStringList runDetails_;
    // The car left for the user to validate, and where its form goes.
    int awaiting_ = -1;
    QString awaitingAction_;
};
