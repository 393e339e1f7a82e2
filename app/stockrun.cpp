/*
 * Runs the stock window's actions on the site as workflows of the main window. A series keeps the
 * selected rows in queue_. PrepareQueue prepares cars one by one until one is left for the user to
 * validate, then returns, and Next resumes the same queue with the same counters. While a car
 * waits, OnLoadEnded watches page loads and marks it validated when its form's target answers with
 * success. preparing_ blocks a second Prepare, Next or DeleteSold while one runs, and Forget drops
 * the series and the waiting car.
 */
#include "app/stockrun.h"

#include "app/frmmain.h"
#include "app/statusstrip.h"
#include "app/stockmodel.h"
#include "app/stockwindow.h"
#include "browser/embeddedwb.h"
#include "browser/pagebridge.h"
#include "diagnostics/logging.h"
#include "stock/advertiserprofile.h"
#include "workflows/adworkflows.h"
#include "workflows/carpreparation.h"

#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include <map>
#include <utility>

namespace {

// Two addresses count as the same when they differ only in their fragment, so a form action
// reached with an anchor still matches.
bool SameAddress(const QUrl &a, const QUrl &b)
{
    return a.adjusted(QUrl::RemoveFragment) == b.adjusted(QUrl::RemoveFragment);
}

} // namespace

TStockRun::TStockRun(TForm1 &form, TStockWindow &window)
    : QObject(&window), form_(form), window_(window)
{
    // Every page load the browser finishes reaches OnLoadEnded, which ignores it unless a car
    // waits.
    connect(&form_.EmbeddedWB1->Bridge()->LoadState(), &TLoadState::loadEnded, this,
            &TStockRun::OnLoadEnded);
}

void TStockRun::Forget()
{
    queue_.clear();
    awaiting_ = -1;
}

void TStockRun::Prepare(const QList<int> &rows, bool validate)
{
    if (preparing_)
        return;
    const TStock &stock = window_.Model().Stock();
    queue_.clear();
    int faulty = 0;
    // Rows whose car has problems from the file are counted and skipped. runTotal_ is the number
    // kept, so with five selected and two faulty the series counts three.
    for (int row : rows) {
        if (stock.Cars[row].Problems.isEmpty())
            queue_.push_back(row);
        else
            ++faulty;
    }
    if (queue_.empty()) {
        form_.StatusStrip->Notice(
            rows.isEmpty() ? QStringLiteral("Sélectionnez les véhicules à préparer")
                           : QStringLiteral("Aucun véhicule à préparer : ceux choisis ont des "
                                            "erreurs dans le fichier"));
        return;
    }
    if (faulty > 0)
        qCDebug(lcWorkflow) << "stock:" << faulty << "selected cars with errors left aside";
    // The counters are reset only here, at the start of a series. Next leaves them as they are, so
    // the second car of three reads « Véhicule 2 sur 3 ».
    runDone_ = 0;
    runTotal_ = int(queue_.size());
    form_.RunWorkflow(QStringLiteral("Préparer"), window_.BtnPrepare->objectName(),
                      [this, validate] { PrepareQueue(validate); });
}

void TStockRun::Next(bool validate)
{
    if (preparing_)
        return;
    if (queue_.empty()) {
        form_.StatusStrip->Notice(
            QStringLiteral("Plus aucun véhicule à préparer dans cette série"));
        return;
    }
    form_.RunWorkflow(QStringLiteral("Suivant"), window_.BtnNext->objectName(),
                      [this, validate] { PrepareQueue(validate); });
}

void TStockRun::PrepareQueue(bool validate)
{
    preparing_ = true;
    awaiting_ = -1;
    // The stock and the profile are held by value for the whole loop, and the car references below
    // point into this copy.
    const TStock stock = window_.Model().Stock();
    const TAdvertiserProfile profile = TAdvertiserProfile::Load();
    TCarPreparation preparation(form_.Workflows().FormSteps(), form_.StatusStrip);
    QStringList details;
    int validated = 0;
    int failed = 0;
    try {
        while (!queue_.empty()) {
            const int row = queue_.front();
            // The row leaves the queue before it is prepared, so Next never tries again a car that
            // failed or was left waiting.
            queue_.pop_front();
            const TStockCar &car = stock.Cars[row];
            form_.StatusStrip->Steps(runDone_, runTotal_);
            window_.Model().SetBusyRow(row);
            const TCarOutcome outcome = preparation.Prepare(
                car, profile, stock.Folder, validate,
                QStringLiteral("Véhicule %1 sur %2").arg(runDone_ + 1).arg(runTotal_));
            // The busy mark is cleared before the outcome is looked at. If Prepare throws, the
            // catch below clears it instead.
            window_.Model().SetBusyRow(-1);
            ++runDone_;
            details += outcome.Details;
            // The plural agrees with the photos taken: 2 of 5 reads « 2 photos sur 5 prises par la
            // page », and 1 of 5 reads « 1 photo sur 5 prise ».
            const QString photos =
                QStringLiteral("%1 photo%2 sur %3 prise%2 par la page")
                    .arg(outcome.PhotosTaken)
                    .arg(outcome.PhotosTaken > 1 ? QStringLiteral("s") : QString())
                    .arg(outcome.Photos);
            if (outcome.Kind == TCarOutcome::TKind::Error) {
                window_.SetState(row, TStockState::TKind::Error, outcome.Reason);
                details.append(car.Reference + QStringLiteral(" : erreur : ") + outcome.Reason);
                ++failed;
                continue;
            }
            if (outcome.Kind == TCarOutcome::TKind::Validated) {
                window_.SetState(row, TStockState::TKind::Validated);
                ++validated;
                continue;
            }
            // Neither an error nor validated, so the car waits for the user. The run returns with
            // the rest of the queue kept, and awaitingAction_ lets OnLoadEnded recognise the
            // form's submission.
            window_.SetState(row, TStockState::TKind::ReadyToValidate);
            awaiting_ = row;
            awaitingAction_ = outcome.ActionUrl;
            form_.StatusStrip->Steps(runDone_, runTotal_);
            form_.StatusStrip->Outcome(
                car.Reference + QStringLiteral(" prêt à valider : ") + photos +
                    QStringLiteral(" ; vérifiez l'annonce puis validez-la sur la page") +
                    (queue_.empty() ? QString()
                                    : QStringLiteral(" (« Suivant » : véhicule suivant)")),
                details);
            preparing_ = false;
            return;
        }
    } catch (...) {
        // Stopped, closed or failed: the rest of the run is dropped.
        queue_.clear();
        window_.Model().SetBusyRow(-1);
        preparing_ = false;
        throw;
    }
    preparing_ = false;
    form_.StatusStrip->Steps(runTotal_, runTotal_);
    QStringList parts;
    // runDone_ counts the whole series, while validated and failed count only this call. Three
    // cars where the first was left waiting and Next validated the other two read « 3 annonces : 2
    // validées ».
    if (validated > 0 || failed == 0)
        parts.append(QStringLiteral("%1 validée%2")
                         .arg(validated)
                         .arg(validated > 1 ? QStringLiteral("s") : QString()));
    if (failed > 0)
        parts.append(QStringLiteral("%1 en erreur").arg(failed));
    form_.StatusStrip->Outcome(QStringLiteral("Préparation terminée : %1 annonce%2 : ")
                                       .arg(runDone_)
                                       .arg(runDone_ > 1 ? QStringLiteral("s") : QString()) +
                                   parts.join(QStringLiteral(", ")),
                               details);
}

void TStockRun::OnLoadEnded(const QUrl &url, int httpStatus)
{
    // The user sent the form of the car left to validate, and the site
    // took it.
    if (awaiting_ < 0 || !SameAddress(url, QUrl(awaitingAction_)) || httpStatus < 200 ||
        httpStatus > 299)
        return;
    // Exchanging resets awaiting_ first, so a later load of the same address does not mark the row
    // again.
    const int row = std::exchange(awaiting_, -1);
    window_.SetState(row, TStockState::TKind::Validated);
    form_.StatusStrip->Notice(
        window_.Model().Stock().Cars[row].Reference + QStringLiteral(" validé sur la page") +
        (queue_.empty() ? QString() : QStringLiteral(" ; « Suivant » : véhicule suivant")));
}

void TStockRun::DeleteSold()
{
    if (preparing_ || !window_.HasStock())
        return;
    const TStock stock = window_.Model().Stock();
    QList<int> rows;
    QStringList numbers;
    for (int row = 0; row < stock.Cars.size(); ++row) {
        const TStockCar &car = stock.Cars[row];
        // Only sold cars with an ad number and no problems from the file are deleted. Their
        // numbers are listed in the question so the user can check them.
        if (car.Sold && !car.AdNumber.isEmpty() && car.Problems.isEmpty()) {
            rows.append(row);
            numbers.append(car.AdNumber);
        }
    }
    if (rows.isEmpty()) {
        form_.StatusStrip->Notice(QStringLiteral("Aucun véhicule vendu avec un numéro d'annonce"));
        return;
    }
    const QString question = QStringLiteral("Supprimer %1 annonce%2 de véhicule%2 vendu%2 ?\n\n%3")
                                 .arg(rows.size())
                                 .arg(rows.size() > 1 ? QStringLiteral("s") : QString())
                                 .arg(numbers.join(QStringLiteral(", ")));
    QMessageBox confirm(QMessageBox::Question, QStringLiteral("Supprimer les vendus"), question,
                        QMessageBox::NoButton, &window_);
    QPushButton *yes = confirm.addButton(QStringLiteral("&Supprimer"), QMessageBox::AcceptRole);
    // Annuler is the default button, so only a click on Supprimer goes on to delete.
    confirm.setDefaultButton(confirm.addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole));
    confirm.exec();
    if (confirm.clickedButton() != yes)
        return;
    // preparing_ is set before the workflow so that Running() reports the deletion and Prepare,
    // Next and DeleteSold refuse to start meanwhile.
    preparing_ = true;
    // The workflow is named by the button's caption with its mnemonic '&' removed.
    form_.RunWorkflow(window_.BtnDeleteSold->text().remove(QLatin1Char('&')),
                      window_.BtnDeleteSold->objectName(), [&] {
                          TAdWorkflows &workflows = form_.Workflows();
                          QStringList details;
                          // tally counts cars by deletion text. std::map orders the texts, so the
                          // summary lists each distinct text once with its count, as « text (2) ».
                          std::map<QString, int> tally;
                          try {
                              for (int i = 0; i < rows.size(); ++i) {
                                  form_.StatusStrip->Steps(i, int(rows.size()));
                                  const TStockCar &car = stock.Cars[rows[i]];
                                  workflows.DeleteOneID(car.AdNumber.toStdString());
                                  const QString how =
                                      TAdWorkflows::DeletionText(workflows.LastDeletion());
                                  window_.SetState(rows[i], TStockState::TKind::Deletion, how);
                                  details.append(car.Reference + QStringLiteral(", annonce ") +
                                                 car.AdNumber + QStringLiteral(" : ") + how);
                                  ++tally[how];
                              }
                          } catch (...) {
                              preparing_ = false;
                              throw;
                          }
                          preparing_ = false;
                          QStringList counts;
                          for (const auto &[how, count] : tally)
                              counts.append(QStringLiteral("%1 (%2)").arg(how).arg(count));
                          form_.StatusStrip->Steps(int(rows.size()), int(rows.size()));
                          form_.StatusStrip->Outcome(
                              QStringLiteral("%1 annonce%2 de vendus : ")
                                      .arg(rows.size())
                                      .arg(rows.size() > 1 ? QStringLiteral("s") : QString()) +
                                  counts.join(QStringLiteral(", ")),
                              details);
                      });
    // Whatever the lambda did, the flag is false once RunWorkflow returns normally.
    preparing_ = false;
}
