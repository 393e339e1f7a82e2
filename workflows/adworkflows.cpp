/*
 * Runs the window's ad workflows on the shared TFormSteps: they open pages, find elements, click
 * them, pump and pause, and report progress, step counts and an outcome through the optional
 * report. GoSequence chains two AddVO fillings with four AddPhoto calls; DeleteAds runs
 * DeleteOneID over a list, which wraps DeleteAd and tallies each result. Results pass between
 * calls through members (photoTaken_, lastDeletion_, photoLabel_, passwordNote_), each read right
 * after the call that sets it.
 */
#include "workflows/adworkflows.h"

#include "automation/htmlinterfaces.h"
#include "browser/armedtyping.h"
#include "browser/embeddedwb.h"
#include "browser/pagebridge.h"
#include "diagnostics/logging.h"
#include "formauto/fieldsetter.h"
#include "formauto/formlookup.h"
#include "journal/journal.h"
#include "keys/keyscript.h"
#include "waits/messagepump.h"
#include "waits/quitwatcher.h"
#include "waits/tickclock.h"
#include "workflows/adtables.h"
#include "workflows/plural.h"
#include "workflows/workflowreport.h"

#include <map>
#include <utility>

namespace {

QString FileNameOf(const char *path)
{
    // Keeps the text after the last backslash: "C:\photos\a.jpg" gives "a.jpg"; a path without one
    // comes back whole.
    return QString::fromLatin1(path).section(QLatin1Char('\\'), -1);
}

QString AdText(const std::string &adNumber)
{
    return QStringLiteral("Annonce ") + QString::fromStdString(adNumber);
}

using TDeletion = TAdWorkflows::TDeletion;

} // namespace

QString TAdWorkflows::DeletionText(TDeletion deletion)
{
    // PasswordSent breaks out to the final return, which also answers any value outside the listed
    // ones.
    switch (deletion) {
    case TDeletion::PasswordRefused:
        return QStringLiteral("mot de passe refusé");
    case TDeletion::NoPassword:
        return QStringLiteral("mot de passe non saisi : rien supprimé");
    case TDeletion::NotLoaded:
        return QStringLiteral("page non chargée");
    case TDeletion::NoContinue:
        return QStringLiteral("pas de bouton « continue » : rien supprimé");
    case TDeletion::NoPasswordField:
        return QStringLiteral("pas de mot de passe demandé : rien supprimé");
    case TDeletion::PasswordPageNotLoaded:
        return QStringLiteral("page du mot de passe non chargée : rien supprimé");
    case TDeletion::NoConfirmButton:
        return QStringLiteral("pas de bouton « continue » après le mot de passe : rien envoyé");
    case TDeletion::PasswordSent:
        break;
    }
    return QStringLiteral("mot de passe envoyé");
}

namespace {

// One ad and how far its deletion got, as the status line says it.
QString DeletionLine(const std::string &adNumber, TDeletion deletion)
{
    return AdText(adNumber) + QStringLiteral(" : ") + TAdWorkflows::DeletionText(deletion);
}

// How Delete ALL's summary counts the ads that ended one way.
QString TallyText(TDeletion deletion, int count)
{
    // Only some phrases follow the count: 1 gives "1 page non chargée", 2 gives "2 pages non
    // chargées". Counts come from DeleteAds' tally, so each is at least one.
    const bool plural = count > 1;
    QString text;
    switch (deletion) {
    case TDeletion::NotLoaded:
        text = plural ? QStringLiteral("pages non chargées") : QStringLiteral("page non chargée");
        break;
    case TDeletion::NoContinue:
        text = QStringLiteral("sans bouton « continue »");
        break;
    case TDeletion::NoPasswordField:
        text = QStringLiteral("sans mot de passe demandé");
        break;
    case TDeletion::PasswordPageNotLoaded:
        text = plural ? QStringLiteral("pages du mot de passe non chargées")
                      : QStringLiteral("page du mot de passe non chargée");
        break;
    case TDeletion::NoConfirmButton:
        text = QStringLiteral("sans bouton « continue » après le mot de passe");
        break;
    case TDeletion::PasswordSent:
        text = plural ? QStringLiteral("mots de passe envoyés")
                      : QStringLiteral("mot de passe envoyé");
        break;
    case TDeletion::PasswordRefused:
        text = plural ? QStringLiteral("mots de passe refusés")
                      : QStringLiteral("mot de passe refusé");
        break;
    case TDeletion::NoPassword:
        text = QStringLiteral("sans mot de passe saisi");
        break;
    }
    return QString::number(count) + QLatin1Char(' ') + text;
}

} // namespace

TAdWorkflows::TAdWorkflows(TEmbeddedWB &Browser, int32_t &FoundFormIndex,
                           int32_t &FoundElementIndex)
    : steps_(Browser, FoundFormIndex, FoundElementIndex)
{
    // Gives the fixed account password to the journal's Conceal, built from its bytes and explicit
    // length, before any workflow of this object runs.
    Journal().Conceal(QString::fromUtf8(adtables::AccountPassword.data(),
                                        qsizetype(adtables::AccountPassword.size())));
}

// Each report call is skipped when no report is set, so the workflows run the same without one.
void TAdWorkflows::Progress(const QString &Text)
{
    if (report_)
        report_->Progress(Text);
}

void TAdWorkflows::Steps(int Done, int Total)
{
    if (report_)
        report_->Steps(Done, Total);
}

void TAdWorkflows::Outcome(const QString &Text, const QStringList &Details)
{
    if (report_)
        report_->Outcome(Text, Details);
}

void TAdWorkflows::AddVO()
{
    qCDebug(lcWorkflow) << "AddVO: loading the form";
    const TOpenPage page = steps_.OpenPage(adtables::SubmissionAddress());
    // An unusable page ends the filling with nothing reported here.
    if (!page.Usable)
        return;
    qCDebug(lcWorkflow) << "AddVO: filling the form";
    for (const adtables::TAdField &field : adtables::LocationFields)
        SetFormField(steps_.Browser(), page.FirstForm, field.Name, field.Value, 0);
    // The radio is clicked and the click's handlers pumped before the advertiser fields are set;
    // when the radio is not found, the fields are set anyway.
    if (steps_.Find("radio", "company_ad", 2)) {
        steps_.CallFound("click");
        PumpMessages();
    }
    for (const adtables::TAdField &field : adtables::AdvertiserFields)
        SetFormField(steps_.Browser(), page.FirstForm, field.Name, field.Value, 0);
    qCDebug(lcWorkflow) << "AddVO: done";
}

void TAdWorkflows::AddPhoto(const std::string &Path)
{
    // Taking the label clears it, so a later AddPhoto run outside GoSequence gets an empty label,
    // not GO's old one.
    const QString label = std::exchange(photoLabel_, QString());
    const bool taken = steps_.AddPhoto(Path, label, report_);
    // Set last: a workflow run during the pause sets it too.
    photoTaken_ = taken;
}

void TAdWorkflows::GoSequence()
{
    // Two fillings of the form and four photos: GO's six steps.
    constexpr int kSteps = 6;
    // done counts finished steps: Steps shows 0/6 before the first form, 1/6 before photo 1, 2/6
    // before the second form, 3/6 to 5/6 before its photos and 6/6 at the end.
    int done = 0;
    int taken = 0;
    QStringList details;
    const auto photo = [&](const char *path, int number, int count, const QString &form) {
        Steps(done, kSteps);
        photoLabel_ = QStringLiteral("Photo %1 sur %2").arg(number).arg(count);
        Progress(photoLabel_ + QStringLiteral(" : ") + FileNameOf(path));
        AddPhoto(path);
        // The bool adds as 0 or 1, read right after AddPhoto sets it.
        taken += photoTaken_;
        details.append(TFormSteps::PhotoDetail(form, number, count, FileNameOf(path), photoTaken_));
        ++done;
    };
    const auto &photos = adtables::PhotoPaths;
    Steps(done, kSteps);
    Progress(QStringLiteral("Premier formulaire : saisie de l'annonce"));
    AddVO();
    ++done;
    photo(photos[0], 1, 1, QStringLiteral("Premier formulaire"));
    Steps(done, kSteps);
    Progress(QStringLiteral("Second formulaire : saisie de l'annonce"));
    AddVO();
    ++done;
    // The second form reuses the first path as its photo 1, then sends paths 2 and 3.
    for (int i = 0; i < 3; ++i)
        photo(photos[size_t(i)], i + 1, 3, QStringLiteral("Second formulaire"));
    Steps(done, kSteps);
    // Both %2 take the same PluralS(taken), so "photo" and "prise" agree with the count.
    Outcome(QStringLiteral("GO terminé : %1 photo%2 sur 4 prise%2 par la page")
                .arg(taken)
                .arg(PluralS(taken)),
            details);
}

void TAdWorkflows::DeleteOneID(const std::string &AdNumber)
{
    // The note is taken and cleared at once, so it shows on this ad's line only, in parentheses,
    // and only when the password source left one.
    lastDeletion_ = DeleteAd(AdNumber);
    const QString note = std::exchange(passwordNote_, QString());
    Outcome(DeletionLine(AdNumber, lastDeletion_) +
            (note.isEmpty() ? QString() : QStringLiteral(" (") + note + QLatin1Char(')')));
}

TAdWorkflows::TDeletion TAdWorkflows::DeleteAd(const std::string &AdNumber)
{
    const QString ad = AdText(AdNumber);
    // Starts from the fixed password; a set source replaces it and, by returning nothing, ends the
    // deletion before any page is opened.
    std::string password(adtables::AccountPassword);
    if (passwordSource_) {
        // Asked for before anything goes to the site.
        const std::optional<std::string> given = passwordSource_(&passwordNote_);
        if (!given)
            return TDeletion::NoPassword;
        password = *given;
    }
    Progress(ad + QStringLiteral(" : page"));
    const TOpenPage firstPage = steps_.OpenPage(adtables::DeletionAddress(AdNumber));
    if (!firstPage.Usable)
        return TDeletion::NotLoaded;
    // deletion moves forward as each step is reached, so a missing element leaves the last step
    // passed: no first continue button gives NoContinue, no password field after it gives
    // NoPasswordField.
    TDeletion deletion = TDeletion::NoContinue;
    if (steps_.Find("submit", "continue", 1)) {
        Progress(ad + QStringLiteral(" : « continue »"));
        steps_.CallFound("click");
        // PumpMessages raises EAbort once a stop is requested, so Escape ends the deletion here
        // and DeleteOneID writes no outcome line.
        steps_.Browser().WaitForPage(TFormSteps::kPageWaitMs);
        PumpMessages();
        Sleep(1000);
        deletion = TDeletion::NoPasswordField;
        if (steps_.Find("password", "passwd", 1)) {
            Progress(ad + QStringLiteral(" : mot de passe"));
            SetFormField(steps_.Browser(), firstPage.FirstForm, "passwd", password, 0);
            Sleep(100);
            // The password is set in the first page's form, then again in the form of the page
            // TakeOpenPage returns; when that page is unusable nothing is submitted.
            const TOpenPage passwordPage = steps_.TakeOpenPage();
            if (!passwordPage.Usable)
                return TDeletion::PasswordPageNotLoaded;
            SetFormField(steps_.Browser(), passwordPage.FirstForm, "passwd", password, 0);
            deletion = TDeletion::NoConfirmButton;
            if (steps_.Find("submit", "continue", 1)) {
                Progress(ad + QStringLiteral(" : confirmation"));
                steps_.CallFound("click");
                PumpMessages();
                steps_.Browser().WaitForPage(TFormSteps::kPageWaitMs);
                PumpMessages();
                Sleep(500);
                deletion = TDeletion::PasswordSent;
                // A site that refuses the password asks for it again. The
                // lookup keeps the window's element position as it was.
                int32_t form = 0;
                int32_t element = 0;
                // Finding the password field again after the confirmation is the only sign of
                // refusal; when it is absent the result stays PasswordSent.
                if (FindFormElement(steps_.Browser(), "password", "passwd", 1, form, element))
                    deletion = TDeletion::PasswordRefused;
            }
        }
    }
    // A last pump on each path that gets here lets the page handle the final step; the early
    // returns skip it.
    PumpMessages();
    return deletion;
}

void TAdWorkflows::DeleteAll()
{
    const std::vector<std::string> numbers(adtables::DeleteAllNumbers.begin(),
                                           adtables::DeleteAllNumbers.end());
    // The title counts the ads: three numbers give "3 annonces : ".
    DeleteAds(numbers, QStringLiteral("%1 annonces : ").arg(numbers.size()));
}

void TAdWorkflows::DeleteAds(const std::vector<std::string> &Numbers, const QString &Title,
                             const TDeleted &Deleted)
{
    const int total = int(Numbers.size());
    QStringList details;
    // std::map orders the tally by the enum's declared order, the order the summary lists: two
    // sent and one NotLoaded give "2 mots de passe envoyés, 1 page non chargée".
    std::map<TDeletion, int> tally;
    for (int i = 0; i < total; ++i) {
        Steps(i, total);
        DeleteOneID(Numbers[size_t(i)]);
        // lastDeletion_ is read right after DeleteOneID sets it; Deleted then learns each ad's
        // index and result as that ad ends.
        details.append(DeletionLine(Numbers[size_t(i)], lastDeletion_));
        ++tally[lastDeletion_];
        if (Deleted)
            Deleted(size_t(i), lastDeletion_);
    }
    QStringList counts;
    for (const auto &[deletion, count] : tally)
        counts.append(TallyText(deletion, count));
    // An empty list gives Steps(0, 0) and the title alone as the outcome.
    Steps(total, total);
    Outcome(Title + counts.join(QStringLiteral(", ")), details);
}
