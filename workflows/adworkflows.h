#pragma once

#include "workflows/formsteps.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TEmbeddedWB;
class TWorkflowReport;

// The ad workflows the window's buttons run: filling the ad form, attaching
// photos, deleting ads. They drive the browser as a person would, wait for
// its pages, and share the window's element position with the lookups.
class TAdWorkflows {
public:
    TAdWorkflows(TEmbeddedWB &Browser, int32_t &FoundFormIndex, int32_t &FoundElementIndex);

    // Opens the ad form and fills it with the fixed ad, without submitting.
    void AddVO();
    // Types the path into the page's file field and presses the page's
    // upload button, then pauses five seconds.
    void AddPhoto(const std::string &Path);
    // GO: the form filled, photo 1; the form filled again, photos 1, 2, 3.
    void GoSequence();
    // Deletes one ad, answering the continue and password pages.
    void DeleteOneID(const std::string &AdNumber);
    // Deletes the fixed ads, in order.
    void DeleteAll();
    // Where the workflows tell how far they are and what they saw; none by
    // default.
    void SetReport(TWorkflowReport *Report) { report_ = Report; }

    // How far a deletion got, by its last step; Delete ALL's summary counts
    // them in this order.
    enum class TDeletion {
        PasswordSent,
        PasswordRefused,
        NoContinue,
        NotLoaded,
        NoPasswordField,
        PasswordPageNotLoaded,
        NoConfirmButton,
        NoPassword,
    };
    // What the last DeleteOneID saw, and how the status line says it.
    TDeletion LastDeletion() const { return lastDeletion_; }
    static QString DeletionText(TDeletion Deletion);

    // Deletes the ads one after the other: the steps told as it goes, each
    // ad's end told to Deleted, and the outcome: Title, then how many ended
    // each way, with a line for each ad.
    using TDeleted = std::function<void(size_t Index, TDeletion How)>;
    void DeleteAds(const std::vector<std::string> &Numbers, const QString &Title,
                   const TDeleted &Deleted = {});

    // Where a deletion takes the account's password from: none when the
    // user declined to give it, and then nothing goes to the site. Note,
    // when set, is said after the deletion's line (« mot de passe non
    // mémorisé »). Without a source, the program's fixed password.
    using TPasswordSource = std::function<std::optional<std::string>(QString *Note)>;
    void SetPasswordSource(TPasswordSource Source) { passwordSource_ = std::move(Source); }

    // The steps on the page that the workflows share.
    TFormSteps &FormSteps() { return steps_; }

private:
    void Progress(const QString &Text);
    void Steps(int Done, int Total);
    TDeletion DeleteAd(const std::string &AdNumber);
    void Outcome(const QString &Text, const QStringList &Details = {});

    TFormSteps steps_;

    TWorkflowReport *report_ = nullptr;
    TPasswordSource passwordSource_;
    QString passwordNote_;
    // GO's name for the photo it sends next ("Photo 2 sur 3"), taken by
    // AddPhoto as it starts.
    QString photoLabel_;
    // What the last AddPhoto and DeleteOneID saw, set as they end.
    bool photoTaken_ = false;
    TDeletion lastDeletion_ = TDeletion::NotLoaded;
};
