#pragma once

#include "stock/stockstates.h"

#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QUrl;
class TPhotoCopier;
class TStockHost;
class TStockModel;
class TStockRun;
class TThumbnailLoader;

// The dealer's stock: the cars of a stock file in a table that sorts and
// filters, the file's errors under it (each selects its row), and what the
// tool does with them: « Préparer » prepares the selected cars one after
// the other on the site's ad form in the main window's browser, and leaves
// each for the user to check and validate on the page (« Suivant » moves on
// to the next), or validates it itself when « Valider moi-même chaque
// annonce » is unchecked. The photos go as upload copies, made ahead as
// soon as the stock is open. « Supprimer les vendus » deletes the ads of the
// cars the file marks sold. Each car's state is kept across restarts. What
// it needs of the main window comes through the host.
class TStockWindow : public QWidget {
    Q_OBJECT

public:
    TStockWindow(TStockHost &host, QWidget *parent);
    ~TStockWindow() override;

    void Show();
    bool HasStock() const;
    // Reads the file and shows its cars; a file refused as a whole leaves
    // the table empty and says why. False when nothing could be shown.
    bool Open(const QString &path);
    // Asks for a stock file and opens it.
    void ChooseFile();
    // The stock file opened last, in this run or an earlier one.
    static QString LastStock();

    TStockModel &Model() const { return *model_; }
    // Keeps a car's state, shows it, journals it.
    void SetState(int row, TStockState::TKind kind, const QString &text = {});
    // A page the browser loaded, and how the site answered: the user may
    // have validated the car left to validate.
    void PageLoaded(const QUrl &url, int httpStatus);

    QPushButton *BtnPrepare = nullptr;
    QPushButton *BtnNext = nullptr;
    QPushButton *BtnDeleteSold = nullptr;
    QCheckBox *ChkValidateMyself = nullptr;

signals:
    // A line for the status line.
    void notice(const QString &text);
    // The advertiser's profile was saved: the hosts the browser may reach
    // may have changed.
    void profileSaved();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Prepare();
    void DeleteSold();
    void ExportReport();
    void EditProfile();
    void OnProblemActivated(QListWidgetItem *item);
    // The stock file was saved again by the spreadsheet: read again, the
    // selection and scroll kept.
    void Reload();
    void UpdateSummary();
    QList<int> SelectedRows() const;
    void LogRows() const;
    // The account the profile posts with: the cars' states are its own.
    static QString CurrentAccount();
    // Asks for the upload copies of every car that can be posted.
    void RequestCopies();
    void OnCopied(const struct TUploadCopy &copy);

    TStockHost &host_;
    TStockStates states_;
    TStockModel *model_ = nullptr;
    QSortFilterProxyModel *proxy_ = nullptr;
    TThumbnailLoader *thumbnails_ = nullptr;
    TPhotoCopier *copier_ = nullptr;
    QTableView *table_ = nullptr;
    QListWidget *problems_ = nullptr;
    class TStockFileWatch *fileWatch_ = nullptr;
    QLabel *summary_ = nullptr;
    QLineEdit *filter_ = nullptr;
    TStockRun *run_ = nullptr;
};
