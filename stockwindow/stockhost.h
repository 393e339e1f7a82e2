#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class TAccountPassword;
class TWorkflowReport;
struct TAdvertiserProfile;
struct TCarOutcome;
struct TPhotoUpload;
struct TStockCar;

// What the stock window and its run need of the main window, which
// implements it: the window's way of running a workflow, the status line
// the workflows report to, the steps a run takes on the site, and the site
// account the profile dialog edits. What the stock window tells in return
// goes out as its signals.
class TStockHost {
public:
    virtual ~TStockHost() = default;

    // Runs Body as the main window's buttons run their workflows: in the
    // journal and on the status line, stopped by Escape, an error shown in
    // the error box. True when it ran to its end.
    virtual bool RunWorkflow(const QString &Caption, const QString &ObjectName,
                             const std::function<void()> &Body) = 0;
    virtual TWorkflowReport &Report() = 0;
    // One car prepared on the site's ad form, its photos sent as Upload
    // says, left to validate or validated.
    virtual TCarOutcome PrepareCar(const TStockCar &Car, const TAdvertiserProfile &Profile,
                                   const TPhotoUpload &Upload, bool Validate,
                                   const QString &Label) = 0;
    // The ads deleted one after the other, each told to Deleted as it ends
    // (its index in Numbers, and how it ended as the status line says it);
    // the outcome, Title and how many ended each way, goes to the report.
    using TDeleted = std::function<void(int Index, const QString &How)>;
    virtual void DeleteAds(const QStringList &Numbers, const QString &Title,
                           const TDeleted &Deleted) = 0;
    virtual TAccountPassword &Account() = 0;
};
