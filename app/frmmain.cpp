/*
 * Builds the tool's one window and wires it together. Each bottom-panel button runs its handler
 * through RunWorkflow, which wraps it in the journal, the status strip, the busy cursor and the
 * error box. The account password, with its dialog prompt, feeds the deletions' password source.
 * The stock window is made on first use and works back through the TStockHost overrides. Every
 * resize recomputes the layout from the design size, and right-anchored controls keep their design
 * distance to the right edge.
 */
#include "app/frmmain.h"

#include "account/accountpassword.h"
#include "app/errordisplay.h"
#include "app/statusstrip.h"
#include "browser/embeddedwb.h"
#include "browser/pagebridge.h"
#include "browser/requestfilter.h"
#include "browser/sitepolicy.h"
#include "browser/webpage.h"
#include "diagnostics/logging.h"
#include "formauto/fieldlister.h"
#include "formauto/fieldsetter.h"
#include "journal/journal.h"
#include "stock/advertiserprofile.h"
#include "stockwindow/stockwindow.h"
#include "userfiles/userfiles.h"
#include "waits/messagepump.h"
#include "waits/quitwatcher.h"
#include "workflows/adtables.h"
#include "workflows/adworkflows.h"
#include "workflows/carpreparation.h"

#include <QCloseEvent>
#include <QFontInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

#include <algorithm>
#include <utility>

namespace {

// The window was designed at this client size; controls anchored to the
// right or bottom edge keep their distance to it from these figures.
constexpr int kDesignWidth = 972;
constexpr int kDesignHeight = 575;
// The bottom panel's height; the browser takes the window's full height less this.
constexpr int kPanelHeight = 33;
constexpr int kStockButtonWidth = 60;

// Keeps the design gap to the right edge: Button1 at left 864 sits 972 - 864 = 108 from the edge,
// so at width 1200 its left is 1200 - 108 = 1092. Top, width and height stay as given.
QRect RightAnchored(int left, int top, int width, int height, int parentWidth)
{
    return {parentWidth - (kDesignWidth - left), top, width, height};
}

QFont WindowFont()
{
    // Tahoma 8 points at 96 pixels per inch, not scaled with the screen;
    // where Tahoma is not installed the closest sans font stands in.
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

} // namespace

TForm1::TForm1(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Annonces NVK"));
    setFont(WindowFont());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    // Sized to the design first, so the LayOut call below places every control as designed and the
    // centring on the primary screen uses that size.
    resize(kDesignWidth, kDesignHeight);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);

    const auto makeButton = [this](const char *name, const QString &caption) {
        auto *button = new QPushButton(caption, Panel1);
        button->setObjectName(QLatin1String(name));
        return button;
    };
    Button1 = makeButton("Button1", QStringLiteral("GO"));
    Button2 = makeButton("Button2", QStringLiteral("Show Fields"));
    BtnGoDeleteAll = makeButton("BtnGoDeleteAll", QStringLiteral("Delete ALL"));
    BtnGoDeleteOne = makeButton("BtnGoDeleteOne", QStringLiteral("Delete ID"));

    // The initial text is what Delete ID sends unless the user edits it.
    EdNumber = new QLineEdit(QStringLiteral("128400201"), Panel1);
    EdNumber->setObjectName(QStringLiteral("EdNumber"));

    BtnStock = makeButton("BtnStock", QStringLiteral("Stock…"));
    BtnStock->setToolTip(QStringLiteral("Les véhicules de votre stock (Ctrl+O)"));
    connect(BtnStock, &QPushButton::clicked, this, &TForm1::ShowStock);
    // This shortcut calls OpenStock with no path, so a file is always asked for, while the
    // button's ShowStock reshows a window that already holds a stock.
    auto *openStock = new QShortcut(QKeySequence::Open, this);
    connect(openStock, &QShortcut::activated, this, [this] { OpenStock(); });

    StatusStrip = new TStatusStrip(Panel1);
    StatusStrip->setObjectName(QStringLiteral("StatusStrip"));

    EmbeddedWB1 = new TEmbeddedWB(this);
    EmbeddedWB1->setObjectName(QStringLiteral("EmbeddedWB1"));
    // The policy is set while the window is still being built, before it is shown.
    ConfineBrowser();

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // Hidden at start; Button2 toggles it.
    Memo1->setVisible(false);

    setTabOrder(Button1, Button2);
    setTabOrder(Button2, BtnGoDeleteAll);
    setTabOrder(BtnGoDeleteAll, BtnGoDeleteOne);
    setTabOrder(BtnGoDeleteOne, EdNumber);
    setTabOrder(EdNumber, EmbeddedWB1);
    setTabOrder(EmbeddedWB1, Memo1);
    setTabOrder(Memo1, BtnStock);

    // All four buttons run through RunWorkflow, with their caption and object name read at click
    // time.
    Bind(Button1, &TForm1::Button1Click);
    Bind(Button2, &TForm1::Button2Click);
    Bind(BtnGoDeleteAll, &TForm1::BtnGoDeleteAllClick);
    Bind(BtnGoDeleteOne, &TForm1::BtnGoDeleteOneClick);

    // What the browser refused is said on the status line and kept in its
    // tooltip.
    TRequestFilter *filter = EmbeddedWB1->RequestFilter();
    // The strip is the context object, so the connection goes with it; each refusal passes the
    // filter's full refused count and host list, not just the latest.
    connect(filter, &TRequestFilter::refused, StatusStrip,
            [this, filter] { StatusStrip->SetRefused(filter->Refused(), filter->RefusedHosts()); });
    connect(EmbeddedWB1->Page(), &TWebPage::navigationRefused, StatusStrip,
            [this](const QUrl &url) {
                // The URL shown drops its query and user info and is cut to 200 characters.
                StatusStrip->Say(
                    QStringLiteral("Navigation refusée : le navigateur ne quitte pas le site "
                                   "(vers ") +
                    url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo).left(200) +
                    QLatin1Char(')'));
            });

    workflows_ = std::make_unique<TAdWorkflows>(*EmbeddedWB1, FoundFormIndex, FoundElementIndex);
    workflows_->SetReport(StatusStrip);
    // Both values are taken as Latin-1 with an explicit size, so the tables' views need no
    // terminating null.
    account_ = std::make_unique<TAccountPassword>(
        QString::fromLatin1(adtables::SiteHost.data(), qsizetype(adtables::SiteHost.size())),
        userfiles::SettingsPath(),
        QString::fromLatin1(adtables::AccountPassword.data(),
                            qsizetype(adtables::AccountPassword.size())));
    // Stopping is checked both before the dialog and after it, so a close during the dialog yields
    // none even if it was accepted. waitsEnd rejects the dialog, so Escape or a close ends its
    // exec.
    account_->SetPrompt([this]() -> std::optional<QString> {
        // Asked before the deletion sends anything. A close or Escape ends
        // the question as it ends the waits: no box outlives the window.
        if (Stopping())
            return std::nullopt;
        QInputDialog prompt(this);
        prompt.setWindowTitle(QStringLiteral("Mot de passe du compte"));
        prompt.setLabelText(
            QStringLiteral("Aucun trousseau ne garde le mot de passe de votre compte sur ce "
                           "bureau.\nMot de passe du compte (gardé jusqu'à la fermeture de "
                           "l'outil) :"));
        prompt.setTextEchoMode(QLineEdit::Password);
        connect(&TQuitWatcher::Instance(), &TQuitWatcher::waitsEnd, &prompt, &QDialog::reject);
        if (prompt.exec() != QDialog::Accepted || Stopping())
            return std::nullopt;
        return prompt.textValue();
    });
    // None from ForDeletion, meaning a declined or empty prompt, passes through as none. The note
    // gets the store's status text, which is non-empty only while the password is kept in memory.
    workflows_->SetPasswordSource([this](QString *note) -> std::optional<std::string> {
        const std::optional<QString> password = account_->ForDeletion();
        if (!password)
            return std::nullopt;
        Journal().Conceal(*password);
        *note = account_->StatusText();
        return password->toStdString();
    });

    LayOut();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Replaces the title set at the top of the constructor.
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate()
{
    setWindowTitle(QStringLiteral("NVK - Enregistrement d'annonces"));
}

namespace {

// Qt stacks override cursors, so nested handlers each push one and pop it at scope end. The cursor
// goes only when the outermost handler ends. Copying is deleted so each push is matched by exactly
// one pop.
struct TBusyCursor {
    TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::BusyCursor); }
    ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor &) = delete;
    TBusyCursor &operator=(const TBusyCursor &) = delete;
};

} // namespace

void TForm1::Bind(QPushButton *button, void (TForm1::*handler)())
{
    connect(button, &QPushButton::clicked, this, [this, button, handler] {
        RunWorkflow(button->text(), button->objectName(), [this, handler] { (this->*handler)(); });
    });
}

bool TForm1::RunWorkflow(const QString &caption, const QString &objectName,
                         const std::function<void()> &body)
{
    // Raised before BeginWorkflow and lowered before EndWorkflow, mirroring each other, so
    // RunningHandlers counts nested runs.
    ++runningHandlers_;
    TQuitWatcher::Instance().BeginWorkflow();
    qCDebug(lcWorkflow) << "handler starts:" << objectName << "depth" << runningHandlers_;
    Journal().BeginRun(caption, objectName);
    StatusStrip->BeginRun(caption);
    // Cleared before the run so that EndRun receives only an error this run showed; the exchange
    // below takes the text and leaves it empty again.
    LastShownError().clear();
    bool completed = false;
    // The busy cursor shows while any handler runs; each one sets it and
    // takes it off, so it goes once the last one has ended, however it
    // ended.
    {
        const TBusyCursor busy;
        completed = RunGuarded(body);
    }
    // A quit outranks a stop, which outranks the completion flag: a handler that finished while
    // the window was being closed still reports "closed".
    const char *how = QuitRequested()                            ? "closed"
                      : TQuitWatcher::Instance().StopRequested() ? "stopped"
                      : completed                                ? "done"
                                                                 : "error";
    Journal().EndRun(how);
    StatusStrip->EndRun(QLatin1String(how), std::exchange(LastShownError(), QString()));
    qCDebug(lcWorkflow) << "handler ends:" << objectName << "depth" << runningHandlers_ << how;
    --runningHandlers_;
    TQuitWatcher::Instance().EndWorkflow();
    return completed;
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // The tool is this one window: closing it, whatever runs, ends the
    // application. The running workflows unwind at their next step and the
    // main loop returns once they have.
    QWidget::closeEvent(event);
    // QWidget::closeEvent accepts the event; the quit is requested only once, even if the window
    // is closed again while workflows unwind.
    if (event->isAccepted() && !QuitRequested())
        TQuitWatcher::Instance().RequestQuit();
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    // Controls are placed from the new size before the base handler runs.
    LayOut();
    QWidget::resizeEvent(event);
}

void TForm1::LayOut()
{
    const int w = width();
    const int h = height();
    Panel1->setGeometry(0, h - kPanelHeight, w, kPanelHeight);
    Button1->setGeometry(RightAnchored(864, 9, 91, 18, w));
    Button2->setGeometry(RightAnchored(440, 10, 97, 17, w));
    BtnGoDeleteAll->setGeometry(RightAnchored(760, 10, 97, 17, w));
    BtnGoDeleteOne->setGeometry(RightAnchored(656, 10, 97, 17, w));
    // The edit box is not anchored: it stays at x 539 whatever the width.
    EdNumber->setGeometry(539, 7, 110, 21);
    // The stock button and the strip take what is free at the panel's left,
    // up to the first of the controls there, which move with the window's
    // right edge.
    const int free = std::min(Button2->x(), EdNumber->x()) - 8;
    BtnStock->setGeometry(4, 9, kStockButtonWidth, 18);
    const int stripLeft = 4 + kStockButtonWidth + 6;
    StatusStrip->setGeometry(stripLeft, 7, std::max(0, free - stripLeft), 21);
    EmbeddedWB1->setGeometry(0, 0, w, h - kPanelHeight);
    // The memo is anchored right and its height follows the window: 543 at the design height of
    // 575, and 668 at height 700.
    Memo1->setGeometry(RightAnchored(744, 0, 233, 543, w).adjusted(0, 0, 0, h - kDesignHeight));
}

void TForm1::ConfineBrowser()
{
    // The profile is loaded afresh on each call, and this runs again on profileSaved, so hosts
    // added in the profile take effect after a save.
    EmbeddedWB1->ConfineTo(TSitePolicy(
        QString::fromLatin1(adtables::SiteHost.data(), qsizetype(adtables::SiteHost.size())),
        TAdvertiserProfile::Load().Hosts()));
}

void TForm1::ShowStock()
{
    // An existing window is only reshown when it holds a stock; otherwise OpenStock asks for a
    // file.
    if (stockWindow_ && stockWindow_->HasStock()) {
        stockWindow_->Show();
        return;
    }
    OpenStock();
}

void TForm1::OpenStock(const QString &path)
{
    // Made once and parented to this window; the connections are made only here, so they never
    // double up.
    if (!stockWindow_) {
        stockWindow_ = new TStockWindow(*this, this);
        connect(stockWindow_, &TStockWindow::notice, StatusStrip, &TStatusStrip::Notice);
        connect(stockWindow_, &TStockWindow::profileSaved, this, &TForm1::ConfineBrowser);
        connect(&EmbeddedWB1->Bridge()->LoadState(), &TLoadState::loadEnded, stockWindow_,
                &TStockWindow::PageLoaded);
    }
    stockWindow_->Show();
    if (path.isEmpty())
        stockWindow_->ChooseFile();
    else
        stockWindow_->Open(path);
}

TWorkflowReport &TForm1::Report()
{
    return *StatusStrip;
}

TCarOutcome TForm1::PrepareCar(const TStockCar &Car, const TAdvertiserProfile &Profile,
                               const TPhotoUpload &Upload, bool Validate, const QString &Label)
{
    // A fresh preparation object for each car, built on the workflows' form steps and reporting to
    // the strip.
    return TCarPreparation(workflows_->FormSteps(), StatusStrip)
        .Prepare(Car, Profile, Upload, Validate, Label);
}

void TForm1::DeleteAds(const QStringList &Numbers, const QString &Title, const TDeleted &Deleted)
{
    // Numbers go over as UTF-8 strings; the callback's index comes back as an int in the same
    // order as Numbers.
    std::vector<std::string> numbers;
    for (const QString &number : Numbers)
        numbers.push_back(number.toStdString());
    workflows_->DeleteAds(numbers, Title, [&](size_t index, TAdWorkflows::TDeletion how) {
        Deleted(int(index), TAdWorkflows::DeletionText(how));
    });
}

void TForm1::SetFormField(const IHTMLFormElement &Form, const std::string &FieldName,
                          const std::string &Value, int32_t Index)
{
    ::SetFormField(*EmbeddedWB1, Form, FieldName, Value, Index);
}

// "Show Fields": shows the memo filled from the page, or hides it as it is.
void TForm1::Button2Click()
{
    // Toggled first, so the check below reads the new visibility.
    Memo1->setVisible(!Memo1->isVisible());
    if (!Memo1->isVisible()) {
        StatusStrip->Outcome(QStringLiteral("Liste des champs masquée"), {});
        return;
    }
    ListFormFields(*EmbeddedWB1, Memo1);
    // An empty document still has one block, so empty text is counted as 0 explicitly; three
    // listed lines give "3 champs listés".
    const int fields = Memo1->toPlainText().isEmpty() ? 0 : Memo1->blockCount();
    StatusStrip->Outcome(fields == 0   ? QStringLiteral("Aucun champ listé")
                         : fields == 1 ? QStringLiteral("1 champ listé")
                                       : QStringLiteral("%1 champs listés").arg(fields),
                         {});
}

void TForm1::AddVO()
{
    workflows_->AddVO();
}

void TForm1::AddPhoto(const std::string &Path)
{
    workflows_->AddPhoto(Path);
}

void TForm1::DeleteOneID(const std::string &AdNumber)
{
    workflows_->DeleteOneID(AdNumber);
}

// GO: the ad form filled twice, with its photos.
void TForm1::Button1Click()
{
    workflows_->GoSequence();
}

void TForm1::BtnGoDeleteOneClick()
{
    // The edit box's text is sent as typed; nothing here trims or checks it.
    DeleteOneID(EdNumber->text().toStdString());
}

void TForm1::BtnGoDeleteAllClick()
{
    workflows_->DeleteAll();
}
