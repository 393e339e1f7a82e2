/*
 * Fills the site's ad form for one stock car, attaches its photos one at a time, then either
 * validates the ad or leaves it for the user to validate. Prepare drives the whole run through the
 * shared TFormSteps. It opens the submission page and records the form's absolute action address.
 * Fill then sets the location fields, clicks the company radio and sets the advertiser fields.
 * Each photo goes out through SendPhoto with the keystroke script PhotoKeys builds. Every failure
 * becomes the outcome's Reason and leaves its kind at Error; Validate judges the site's answer by
 * the last load's address and status.
 */
#include "workflows/carpreparation.h"

#include "browser/embeddedwb.h"
#include "browser/pagebridge.h"
#include "browser/webpage.h"
#include "diagnostics/logging.h"
#include "formauto/fieldsetter.h"
#include "stock/advertiserprofile.h"
#include "stock/sitelists.h"
#include "stock/stockcar.h"
#include "waits/messagepump.h"
#include "workflows/adtables.h"
#include "workflows/formsteps.h"
#include "workflows/plural.h"
#include "workflows/workflowreport.h"

#include <QFileInfo>
#include <QLocale>
#include <QUrl>

#include <vector>

namespace {

using TList = TSiteLists::TList;

// A field of the ad form, its value, and for a list the label of that
// value's entry.
struct TFormValue {
    const char *Name;
    QString Value;
    QString Label;
};

// True only when every character is printable ASCII (0x20 to 0x7E), so the keystrokes can type the
// text as written; an empty text is true.
bool Typeable(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

} // namespace

TCarPreparation::TCarPreparation(TFormSteps &Steps, TWorkflowReport *Report)
    : steps_(Steps), report_(Report)
{}

std::string TCarPreparation::PhotoKeys(const QString &Path)
{
    // For example, "C:\Stock\a b.jpg" is typed as it is, while a path with "é" in it goes out as
    // its encoded file: URL, with "é" as %C3%A9.
    const QByteArray typed =
        Typeable(Path) ? Path.toLatin1() : QUrl::fromLocalFile(Path).toEncoded();
    std::string keys;
    // The braces also cover the '%' of an encoded URL: "%C3" becomes "{%}C3", and "C:\x (1)+.jpg"
    // becomes "C:\x {(}1{)}{+}.jpg".
    for (const char c : typed) {
        switch (c) {
        case '+':
        case '^':
        case '%':
        case '~':
        case '(':
        case ')':
        case '{':
        case '}':
            keys += '{';
            keys += c;
            keys += '}';
            break;
        default:
            keys += c;
            break;
        }
    }
    return keys;
}

bool TCarPreparation::IsFormAction(const QUrl &Loaded, const QString &Action)
{
    // Only the fragment is dropped, so a different query or scheme still counts as a different
    // address.
    return Loaded.adjusted(QUrl::RemoveFragment) == QUrl(Action).adjusted(QUrl::RemoveFragment);
}

bool TCarPreparation::Accepted(int HttpStatus)
{
    // Covers 200 through 299 inclusive; Validate handles a status of 0 before this check.
    return HttpStatus >= 200 && HttpStatus <= 299;
}

void TCarPreparation::Progress(const QString &Text)
{
    // With no report, progress text is dropped.
    if (report_)
        report_->Progress(Text);
}

// The paths typed are the photos themselves, and Names holds their bare file names. Sizes stays
// empty, so no size is shown, and MinPauseMs stays 0.
TPhotoUpload TPhotoUpload::Originals(const TStockCar &Car, const QString &StockFolder)
{
    TPhotoUpload upload;
    upload.Files = Car.Photos;
    for (const QString &photo : Car.Photos)
        upload.Names.append(QFileInfo(photo).fileName());
    upload.Scope = TTypedScope(StockFolder);
    return upload;
}

TCarOutcome TCarPreparation::Prepare(const TStockCar &Car, const TAdvertiserProfile &Profile,
                                     const TPhotoUpload &Upload, bool Validate,
                                     const QString &Label)
{
    // The outcome starts as Error, so every early return below only needs to set Reason.
    TCarOutcome outcome;
    // The count comes from Files. Names and Sizes are read with value(i), so a shorter list yields
    // empty strings rather than failing.
    outcome.Photos = int(Upload.Files.size());
    const QString name = Label + QStringLiteral(" : ") + Car.Reference;
    qCDebug(lcWorkflow) << "stock: preparing" << Car.Reference;
    Progress(name + QStringLiteral(" : saisie de l'annonce"));
    const TOpenPage page = steps_.OpenPage(adtables::SubmissionAddress());
    if (!page.Usable) {
        outcome.Reason = QStringLiteral("page du formulaire non chargée");
        return outcome;
    }
    if (page.FirstForm.IsNull()) {
        outcome.Reason = QStringLiteral("pas de formulaire sur la page");
        return outcome;
    }
    // The form is sent to its action, or to the page's own address.
    const QUrl action = QUrl(QString::fromStdString(page.FirstForm.getAttribute("action")));
    outcome.ActionUrl = steps_.Browser().Page()->url().resolved(action).toString();
    if (!Fill(Car, Profile, page, outcome))
        return outcome;

    QStringList notTaken;
    QStringList unanswered;
    // The French locale gives "30" for 30000 ms and "2,5" for 2500 ms; the same text appears in
    // each photo's detail and in the reason.
    const QString seconds = QLocale(QLocale::French).toString(steps_.PhotoAnswerMs() / 1000.0);
    const QString bound = QStringLiteral(" (pas de réponse du site en %1 s)").arg(seconds);
    // Every photo is tried, even after an earlier one failed, so the reason can name all of them
    // at once.
    for (int i = 0; i < outcome.Photos; ++i) {
        const QString &photoName = Upload.Names.value(i);
        const QString &size = Upload.Sizes.value(i);
        const QString step =
            name + QStringLiteral(" : photo %1 sur %2").arg(i + 1).arg(outcome.Photos);
        Progress(step + QStringLiteral(" : envoi de ") + photoName +
                 (size.isEmpty() ? QString() : QStringLiteral(" (") + size + QLatin1Char(')')));
        const TFormSteps::TPhotoSent sent =
            steps_.SendPhoto(PhotoKeys(Upload.Files[i]), Upload.Scope, Upload.MinPauseMs);
        QString detail =
            TFormSteps::PhotoDetail(Car.Reference, i + 1, outcome.Photos, photoName, sent.Taken);
        // SendPhoto waits for an answer only when the field took the photo, so a photo not taken
        // goes to notTaken and never to unanswered.
        if (sent.Taken && !sent.Answered) {
            detail += bound;
            unanswered.append(photoName);
        }
        outcome.Details.append(detail);
        // The total includes waits that ended at the bound without an answer.
        outcome.AnswersMs += sent.AnswerMs;
        if (sent.Taken)
            ++outcome.PhotosTaken;
        else
            notTaken.append(photoName);
    }
    QStringList reasons;
    if (!notTaken.isEmpty()) {
        reasons.append(Plural(notTaken.size(), QStringLiteral("photo non prise par la page : "),
                              QStringLiteral("photos non prises par la page : ")) +
                       notTaken.join(QStringLiteral(", ")));
    }
    if (!unanswered.isEmpty()) {
        reasons.append(Plural(unanswered.size(), QStringLiteral("photo sans réponse du site en "),
                              QStringLiteral("photos sans réponse du site en ")) +
                       QStringLiteral("%1 s : ").arg(seconds) +
                       unanswered.join(QStringLiteral(", ")));
    }
    // When both kinds of failure occur, the two reasons are joined by " ; " and validation is
    // skipped.
    if (!reasons.isEmpty()) {
        outcome.Reason = reasons.join(QStringLiteral(" ; "));
        return outcome;
    }
    // Reached only when the form was filled and every photo was both taken and answered.
    if (Validate)
        this->Validate(name, outcome);
    else
        outcome.Kind = TCarOutcome::TKind::ReadyToValidate;
    return outcome;
}

bool TCarPreparation::Fill(const TStockCar &Car, const TAdvertiserProfile &Profile,
                           const TOpenPage &Page, TCarOutcome &Outcome)
{
    const TSiteLists &lists = TSiteLists::Builtin();
    // The car's own place, or the advertiser's; a car in another region
    // than the advertiser's takes none of the advertiser's departments.
    const QString region = Car.Region.isEmpty() ? Profile.Region : Car.Region;
    QString department = Car.Department;
    if (department.isEmpty() && lists.RegionOf(Profile.Department) == region)
        department = Profile.Department;
    const QString zipCode = Car.ZipCode.isEmpty() ? Profile.ZipCode : Car.ZipCode;
    // The location fields are set before the company radio is clicked and the advertiser fields
    // after it. "zipcode" appears in both lists, so it is set twice.
    const std::vector<TFormValue> location{
        {"region", region, lists.Label(TList::Region, region)},
        {"dpt_code", department, lists.Label(TList::Department, department)},
        {"zipcode", zipCode, {}},
        {"category", Car.Category, lists.Label(TList::Category, Car.Category)},
    };
    const std::vector<TFormValue> advertiser{
        {"name", Profile.Name, {}},
        {"SIREN", TAdvertiserProfile::Digits(Profile.Siren), {}},
        {"zipcode", zipCode, {}},
        {"email", Profile.Email, {}},
        {"phone", TAdvertiserProfile::Digits(Profile.Phone), {}},
        {"subject", Car.Title, {}},
        {"custom_ref", Car.Reference, {}},
        {"regdate", Car.Year, {}},
        {"mileage", Car.Mileage, {}},
        {"fuel", Car.Fuel, lists.Label(TList::Fuel, Car.Fuel)},
        {"gearbox", Car.Gearbox, lists.Label(TList::Gearbox, Car.Gearbox)},
        {"body", Car.Description, {}},
        {"price", Car.Price, {}},
    };
    QStringList missing;
    // A field the page lacks counts as missing only when there was a value to put in it;
    // contains() keeps the repeated zipcode from being listed twice.
    const auto set = [&](const TFormValue &field) {
        const bool found = SetFormField(steps_.Browser(), Page.FirstForm, field.Name,
                                        field.Value.toStdString(), 0, field.Label.toStdString());
        if (!found && !field.Value.isEmpty() && !missing.contains(QLatin1String(field.Name)))
            missing.append(QLatin1String(field.Name));
    };
    for (const TFormValue &field : location)
        set(field);
    // Looks for the second radio named company_ad. Messages are pumped after the click so that the
    // page can react before the advertiser fields are set.
    if (steps_.Find("radio", "company_ad", 2)) {
        steps_.CallFound("click");
        PumpMessages();
    } else {
        missing.append(QStringLiteral("company_ad"));
    }
    for (const TFormValue &field : advertiser)
        set(field);
    if (missing.isEmpty()) {
        Outcome.Details.append(Car.Reference + QStringLiteral(" : formulaire rempli"));
        return true;
    }
    // One missing field takes the singular, as in "champ absent de la page : email".
    Outcome.Reason = Plural(missing.size(), QStringLiteral("champ absent de la page : "),
                            QStringLiteral("champs absents de la page : ")) +
                     missing.join(QStringLiteral(", "));
    return false;
}

void TCarPreparation::Validate(const QString &Label, TCarOutcome &Outcome)
{
    Progress(Label + QStringLiteral(" : validation"));
    // Without the button, nothing is clicked and the outcome stays an Error.
    if (!steps_.Find("submit", "validate", 1)) {
        Outcome.Reason = QStringLiteral("pas de bouton « validate » sur la page");
        return;
    }
    steps_.CallFound("click");
    steps_.Browser().WaitForPage(TFormSteps::kPageWaitMs);
    // The page may say it is complete before the engine says how its load
    // ended: the answer's status comes with the latter.
    WaitWhileBusy(steps_.Browser());
    // The site's answer to the form sent is the ad recorded or refused.
    const TLoadState &state = steps_.Browser().Bridge()->LoadState();
    const int status = state.LastLoadStatus();
    // A last load of another address, or a status of 0, means the form's own submission never came
    // back; any status outside 2xx is reported with its code.
    if (!IsFormAction(state.LastLoadUrl(), Outcome.ActionUrl) || status == 0) {
        Outcome.Reason = QStringLiteral("pas de réponse du site à la validation");
    } else if (!Accepted(status)) {
        Outcome.Reason = QStringLiteral("annonce refusée par le site (HTTP %1)").arg(status);
    } else {
        Outcome.Kind = TCarOutcome::TKind::Validated;
        Outcome.Details.append(Label + QStringLiteral(" : annonce validée"));
    }
}
