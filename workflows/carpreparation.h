#pragma once

#include "browser/typedfile.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>

class QUrl;
class TFormSteps;
class TWorkflowReport;
struct TAdvertiserProfile;
struct TOpenPage;
struct TStockCar;

// What the preparation of one car of a stock came to.
struct TCarOutcome {
    enum class TKind { ReadyToValidate, Validated, Error };
    TKind Kind = TKind::Error;
    // An error's reason, in French.
    QString Reason;
    int Photos = 0;
    int PhotosTaken = 0;
    // How long the site took to answer the photos, in all.
    uint32_t AnswersMs = 0;
    // Where the form goes when it is validated, absolute: a load of that
    // address that the site answers with success is the ad validated.
    QString ActionUrl;
    // A line of the status line's tooltip for each step: the form, each
    // photo, the validation.
    QStringList Details;
};

// A car's photos as they go to the site: the files whose paths are typed,
// in the car's order (the upload copies, or the photos themselves), the
// name of each one's photo and what is sent of it (« 1600 × 1200, 412 Ko »,
// or nothing), where the typing may take them from, and the least pause
// after the site's answer to each.
struct TPhotoUpload {
    QStringList Files;
    QStringList Names;
    QStringList Sizes;
    TTypedScope Scope;
    uint32_t MinPauseMs = 0;

    // The car's photos sent as they are, from the stock's folder.
    static TPhotoUpload Originals(const TStockCar &Car, const QString &StockFolder);
};

// Prepares one car of a stock on the site's ad form, as GO prepares its
// fixed ad: the form opened and filled in the same order with the car's and
// the advertiser's values, then each photo attached with the photo step's
// own operations, each awaited until the site has answered it. The form is left for the user to
// check and validate, or validated by pressing the page's "validate" button.
class TCarPreparation {
public:
    TCarPreparation(TFormSteps &Steps, TWorkflowReport *Report);

    // Label names the car in the status line ("Véhicule 2 sur 3").
    TCarOutcome Prepare(const TStockCar &Car, const TAdvertiserProfile &Profile,
                        const TPhotoUpload &Upload, bool Validate, const QString &Label);

    // The keystroke script that types a photo's path into the file field:
    // the path as it is when the keyboard types all of it, its file: URL
    // (accents and the like as %XX) otherwise, and SendKeys's own
    // characters (+ ^ % ~ ( ) { }) in braces, so that they are typed as
    // themselves.
    static std::string PhotoKeys(const QString &Path);

    // Whether a load of Loaded is the form sent to Action: the same
    // address, fragments aside.
    static bool IsFormAction(const QUrl &Loaded, const QString &Action);
    // Whether the site took what was sent: an answer of success (2xx).
    static bool Accepted(int HttpStatus);

private:
    void Progress(const QString &Text);
    bool Fill(const TStockCar &Car, const TAdvertiserProfile &Profile, const TOpenPage &Page,
              TCarOutcome &Outcome);
    void Validate(const QString &Label, TCarOutcome &Outcome);

    TFormSteps &steps_;
    TWorkflowReport *report_;
};
