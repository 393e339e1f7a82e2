#pragma once

#include "stockwindow/stockhost.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QFrame;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TEmbeddedWB;
class IHTMLFormElement;
class TAccountPassword;
class TAdWorkflows;
class TStatusStrip;
class TStockWindow;

// The tool's one window: the embedded browser, a strip of four buttons and
// an edit box at the bottom, and a memo over the browser's right-hand strip
// that lists the fields of the open page. It hosts the stock window.
class TForm1 : public QWidget, public TStockHost {
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    QFrame *Panel1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *BtnGoDeleteAll = nullptr;
    QPushButton *BtnGoDeleteOne = nullptr;
    QLineEdit *EdNumber = nullptr;
    TEmbeddedWB *EmbeddedWB1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    // In the panel's free strip at its left: the button that opens the
    // dealer's stock, then what the running workflow is doing and what the
    // last one saw.
    QPushButton *BtnStock = nullptr;
    TStatusStrip *StatusStrip = nullptr;

    // Where the last element lookup found its element: the form's index in
    // the page and the element's index in that form.
    int32_t FoundFormIndex = 0;
    int32_t FoundElementIndex = 0;

    // Puts a value into a named field of a form of the open page; see
    // formauto/fieldsetter.h.
    void SetFormField(const IHTMLFormElement &Form, const std::string &FieldName,
                      const std::string &Value, int32_t Index);

    void AddVO();
    void AddPhoto(const std::string &Path);
    void DeleteOneID(const std::string &AdNumber);

    void Button1Click();
    void Button2Click();
    void BtnGoDeleteAllClick();
    void BtnGoDeleteOneClick();

    // How many handlers of the window are running, nested ones included.
    int RunningHandlers() const { return runningHandlers_; }

    // Runs a workflow as the window's buttons run theirs: in the journal and
    // on the status line, with the busy cursor, stopped by Escape, and an
    // error that leaves it shown in the error box. True when it ran to its
    // end.
    bool RunWorkflow(const QString &caption, const QString &objectName,
                     const std::function<void()> &body) override;

    TAdWorkflows &Workflows() { return *workflows_; }
    // The site account's password the deletions send.
    TAccountPassword &Account() override { return *account_; }

    // What the stock window's run does through the window.
    TWorkflowReport &Report() override;
    TCarOutcome PrepareCar(const TStockCar &Car, const TAdvertiserProfile &Profile,
                           const TPhotoUpload &Upload, bool Validate,
                           const QString &Label) override;
    void DeleteAds(const QStringList &Numbers, const QString &Title,
                   const TDeleted &Deleted) override;

    // Confines the browser to the site's hosts and those the profile adds.
    void ConfineBrowser();

    // The stock window, shown; a stock file is asked for when none is open.
    void ShowStock();
    // The stock window with this file open; an empty path asks for one.
    void OpenStock(const QString &path = {});
    TStockWindow *StockWindow() const { return stockWindow_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void Bind(QPushButton *button, void (TForm1::*handler)());
    void LayOut();

    int runningHandlers_ = 0;
    std::unique_ptr<TAdWorkflows> workflows_;
    std::unique_ptr<TAccountPassword> account_;
    TStockWindow *stockWindow_ = nullptr;
};
