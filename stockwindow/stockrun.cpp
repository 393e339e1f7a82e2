/*
 * Runs the stock window's series of car preparations and sold-ad deletions through the host's
 * workflow runner. Prepare picks the cars to post into queue_ and resets the series counters.
 * PrepareQueue works the queue car by car and stops at a car left to validate; Next resumes the
 * same queue with the counters kept. While a car waits, PageLoaded watches for its form being
 * accepted and counts it validated. Each car's new state goes out through stateChanged, and the
 * series' totals and details go to the host's report.
 */
#include "stockwindow/stockrun.h"

#include "diagnostics/logging.h"
#include "photos/photocopier.h"
#include "stock/advertiserprofile.h"
#include "stockwindow/stockhost.h"
#include "stockwindow/stockmodel.h"
#include "waits/messagepump.h"
#include "waits/quitwatcher.h"
#include "workflows/carpreparation.h"
#include "workflows/plural.h"
#include "workflows/workflowreport.h"

#include <QFileInfo>
#include <QUrl>

#include <utility>

TStockRun::TStockRun(TStockHost &host, TStockModel &model, TPhotoCopier &copier, QObject *parent)
    : QObject(parent), host_(host), model_(model), copier_(copier)
{}

void TStockRun::Forget()
{
    // The counters are kept; only the queue and the awaited car are dropped.
    queue_.clear();
    awaiting_ = -1;
}

void TStockRun::Prepare(const QList<int> &rows, bool validate, const QString &caption,
                        const QString &objectName)
{
    if (Running())
        return;
    const TStock &stock = model_.Stock();
    queue_.clear();
    // A car the file says sold is never posted; its ad is for deleting.
    int faulty = 0;
    int sold = 0;
    for (int row : rows) {
        // File problems are checked before sold, so a faulty sold car counts once, as faulty.
        if (!stock.Cars[row].Problems.isEmpty())
            ++faulty;
        else if (stock.Cars[row].Sold)
            ++sold;
        else
            queue_.push_back(row);
    }
    if (queue_.empty()) {
        emit notice(rows.isEmpty() ? QStringLiteral("Sélectionnez les véhicules à préparer")
                                   : QStringLiteral("Aucun véhicule à préparer : ceux choisis "
                                                    "ont des erreurs dans le fichier ou sont "
                                                    "vendus"));
        return;
    }
    if (faulty + sold > 0)
        qCDebug(lcWorkflow) << "stock:" << faulty << "selected cars with errors and" << sold
                            << "sold cars left aside";
    // The series counters start only here, so Next continues them and the final outcome covers
    // every car of the series.
    runDone_ = runValidated_ = runFailed_ = 0;
    runTotal_ = int(queue_.size());
    runDetails_.clear();
    host_.RunWorkflow(caption, objectName, [this, validate] { PrepareQueue(validate); });
}

void TStockRun::Next(bool validate, const QString &caption, const QString &objectName)
{
    if (Running())
        return;
    if (queue_.empty()) {
        emit notice(QStringLiteral("Plus aucun véhicule à préparer dans cette série"));
        return;
    }
    host_.RunWorkflow(caption, objectName, [this, validate] { PrepareQueue(validate); });
}

void TStockRun::PrepareQueue(bool validate)
{
    const TBusy busy(activity_, TActivity::Preparing);
    // A car still awaited from the last pause is no longer watched once the series goes on.
    awaiting_ = -1;
    // The stock is copied, so car below refers into this copy, not into the model's.
    const TStock stock = model_.Stock();
    const TAdvertiserProfile profile = TAdvertiserProfile::Load();
    TWorkflowReport &report = host_.Report();
    QStringList &details = runDetails_;
    try {
        while (!queue_.empty()) {
            const int row = queue_.front();
            queue_.pop_front();
            const TStockCar &car = stock.Cars[row];
            report.Steps(runDone_, runTotal_);
            model_.SetBusyRow(row);
            const QString label =
                QStringLiteral("Véhicule %1 sur %2").arg(runDone_ + 1).arg(runTotal_);
            copier_.SetLongSide(profile.PhotoLongSide());
            TPhotoUpload upload;
            upload.MinPauseMs = profile.PhotoPauseMs();
            TCarOutcome outcome;
            // When a photo copy failed, the site is not touched and outcome keeps the copy
            // problems as its reason.
            if (AwaitCopies(car, label, upload, &outcome.Reason))
                outcome = host_.PrepareCar(car, profile, upload, validate, label);
            model_.SetBusyRow(-1);
            ++runDone_;
            details += outcome.Details;
            if (outcome.Kind == TCarOutcome::TKind::Error) {
                emit stateChanged(row, TStockState::TKind::Error, outcome.Reason);
                details.append(car.Reference + QStringLiteral(" : erreur : ") + outcome.Reason);
                ++runFailed_;
                continue;
            }
            if (outcome.Kind == TCarOutcome::TKind::Validated) {
                emit stateChanged(row, TStockState::TKind::Validated, {});
                ++runValidated_;
                continue;
            }
            // Left to validate: the run stops here, the rest of the queue waits for Next, and
            // PageLoaded checks the form's action to count the car validated.
            emit stateChanged(row, TStockState::TKind::ReadyToValidate, {});
            awaiting_ = row;
            awaitingAction_ = outcome.ActionUrl;
            report.Steps(runDone_, runTotal_);
            report.Outcome(car.Reference + QStringLiteral(" prêt à valider : ") +
                               QStringLiteral("%1 photo%2 sur %3 prise%2 par la page")
                                   .arg(outcome.PhotosTaken)
                                   .arg(PluralS(outcome.PhotosTaken))
                                   .arg(outcome.Photos) +
                               QStringLiteral(" ; vérifiez l'annonce puis validez-la sur la page") +
                               (queue_.empty()
                                    ? QString()
                                    : QStringLiteral(" (« Suivant » : véhicule suivant)")),
                           details);
            return;
        }
    } catch (...) {
        // Stopped, closed or failed: the rest of the run is dropped.
        queue_.clear();
        model_.SetBusyRow(-1);
        throw;
    }
    report.Steps(runTotal_, runTotal_);
    QStringList parts;
    // The validated part is left out only when none were validated and some failed: 2 validated
    // and 1 failed give both parts, while 0 validated and 2 failed give just « 2 en erreur ».
    if (runValidated_ > 0 || runFailed_ == 0)
        parts.append(QStringLiteral("%1 validée%2").arg(runValidated_).arg(PluralS(runValidated_)));
    if (runFailed_ > 0)
        parts.append(QStringLiteral("%1 en erreur").arg(runFailed_));
    report.Outcome(QStringLiteral("Préparation terminée : %1 annonce%2 : ")
                           .arg(runDone_)
                           .arg(PluralS(runDone_)) +
                       parts.join(QStringLiteral(", ")),
                   details);
}

bool TStockRun::AwaitCopies(const TStockCar &car, const QString &label, TPhotoUpload &upload,
                            QString *problem)
{
    const TStock &stock = model_.Stock();
    // The next car's copies are requested ahead, so they can be made while this car is worked on
    // the site.
    copier_.Request(car.Photos, stock.Folder, true);
    if (!queue_.empty())
        copier_.Request(stock.Cars[queue_.front()].Photos, stock.Folder, true);
    const auto made = [&] {
        for (const QString &photo : car.Photos) {
            if (!copier_.Find(photo))
                return false;
        }
        return true;
    };
    if (!made()) {
        host_.Report().Progress(label + QStringLiteral(" : ") + car.Reference +
                                QStringLiteral(" : copies des photos"));
        // The copies come from the copier's threads; Escape and a close end
        // the wait at once.
        while (!made()) {
            // Polls every 20 ms until each of the car's photos has a copy.
            Sleep(20);
            AbortIfQuitting();
        }
    }
    QStringList problems;
    upload.Scope.Folder = copier_.Cache().Folder();
    for (const QString &photo : car.Photos) {
        // Find gives a copy here, since the wait above saw one for each photo.
        const TUploadCopy &copy = *copier_.Find(photo);
        // A photo whose copy failed is left out of the upload; its reason is collected and fails
        // the car.
        if (copy.Path.isEmpty()) {
            problems.append(copy.Problem);
            continue;
        }
        upload.Files.append(copy.Path);
        upload.Names.append(QFileInfo(photo).fileName());
        // The site sees the photo's own name, as a JPEG's.
        upload.Scope.Names.append(QFileInfo(photo).completeBaseName() + QStringLiteral(".jpg"));
        upload.Sizes.append(TUploadCopy::SizeText(copy.Size, copy.Bytes));
    }
    upload.Scope.Files = upload.Files;
    if (problems.isEmpty())
        return true;
    *problem = problems.join(QStringLiteral(" ; "));
    return false;
}

void TStockRun::PageLoaded(const QUrl &url, int httpStatus)
{
    // The user sent the form of the car left to validate, and the site
    // took it.
    if (awaiting_ < 0 || !TCarPreparation::IsFormAction(url, awaitingAction_) ||
        !TCarPreparation::Accepted(httpStatus))
        return;
    // Clearing awaiting_ makes a second accepted load of the same form count nothing.
    const int row = std::exchange(awaiting_, -1);
    ++runValidated_;
    runDetails_.append(model_.Stock().Cars[row].Reference +
                       QStringLiteral(" : annonce validée sur la page"));
    emit stateChanged(row, TStockState::TKind::Validated, {});
    emit notice(model_.Stock().Cars[row].Reference + QStringLiteral(" validé sur la page") +
                (queue_.empty() ? QString() : QStringLiteral(" ; « Suivant » : véhicule suivant")));
}

QList<int> TStockRun::SoldRows() const
{
    const TStock &stock = model_.Stock();
    QList<int> rows;
    for (int row = 0; row < stock.Cars.size(); ++row) {
        const TStockCar &car = stock.Cars[row];
        // Only sold cars with a known ad number (the file's or the one entered) and no file
        // problem have an ad to delete.
        if (car.Sold && !model_.AdNumberOf(row).isEmpty() && car.Problems.isEmpty())
            rows.append(row);
    }
    return rows;
}

void TStockRun::DeleteSold(const QList<int> &rows, const QString &caption,
                           const QString &objectName)
{
    if (Running() || rows.isEmpty())
        return;
    // The activity is marked Deleting for as long as RunWorkflow runs.
    const TBusy busy(activity_, TActivity::Deleting);
    host_.RunWorkflow(caption, objectName, [this, rows] { DeleteAds(rows); });
}

void TStockRun::DeleteAds(const QList<int> &rows)
{
    QStringList numbers;
    // Numbers follow the order of rows, so the index the host gives back picks the row.
    for (int row : rows)
        numbers.append(model_.AdNumberOf(row));
    host_.DeleteAds(
        numbers,
        QStringLiteral("%1 annonce%2 de vendus : ").arg(rows.size()).arg(PluralS(rows.size())),
        [&](int index, const QString &how) {
            emit stateChanged(rows[index], TStockState::TKind::Deletion, how);
        });
}
