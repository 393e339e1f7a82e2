/*
 * Builds the stock window and routes data between the stock file, the table and the run. Open
 * reads the file, clears the run, thumbnails and copies, and resets the model; for an accepted
 * file it then loads thumbnails, requests upload copies and watches the file, so that a save on
 * disk comes back through Reload. The copier's results come back to OnCopied, and the run's
 * stateChanged comes back to SetState, which saves, journals and shows each car's state. The table
 * shows proxy rows, while the model, the run and the problem list use source rows, so every
 * crossing maps through proxy_. Opening and reloading are held off while the run is running,
 * because the run walks through source row numbers.
 */
#include "stockwindow/stockwindow.h"

#include "diagnostics/logging.h"
#include "journal/journal.h"
#include "photos/photocopier.h"
#include "stock/advertiserprofile.h"
#include "stock/stockfile.h"
#include "stock/stockreport.h"
#include "stockwindow/profiledialog.h"
#include "stockwindow/stockfilewatch.h"
#include "stockwindow/stockhost.h"
#include "stockwindow/stockmodel.h"
#include "stockwindow/stockrun.h"
#include "stockwindow/thumbnailloader.h"
#include "userfiles/userfiles.h"
#include "waits/quitwatcher.h"
#include "workflows/adtables.h"
#include "workflows/plural.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Settings key for the last stock path: only Open writes it, and only for a file that was not
// refused; LastStock reads it.
const QString kLastStockKey = QStringLiteral("stock/dernier");

QString FileDialogFilter()
{
    return QStringLiteral("Fichiers CSV (*.csv *.txt);;Tous les fichiers (*)");
}

// What a button says, without its shortcut's mark: the name of the
// workflow it starts.
QString Caption(const QPushButton *button)
{
    // Every '&' is removed, so "Supprimer les ven&dus" becomes "Supprimer les vendus".
    return button->text().remove(QLatin1Char('&'));
}

// The row of the car whose row starts at that line of the file.
int RowOfLine(const TStock &stock, int line)
{
    // Linear scan that returns the first car whose Line matches; -1 when no car starts at that
    // line.
    for (int row = 0; row < stock.Cars.size(); ++row) {
        if (stock.Cars[row].Line == line)
            return row;
    }
    return -1;
}

} // namespace

TStockWindow::TStockWindow(TStockHost &host, QWidget *parent)
    : QWidget(parent, Qt::Window), host_(host)
{
    setObjectName(QStringLiteral("StockWindow"));
    setWindowTitle(QStringLiteral("Stock"));
    resize(1080, 560);
    const QString account = CurrentAccount();
    // A failure to load the saved states is only logged, and the window is built anyway.
    if (const QString problem = states_.Load(account); !problem.isEmpty())
        qWarning("nvk: %s", qPrintable(problem));

    model_ = new TStockModel(states_, this);
    model_->SetAccount(account);
    proxy_ = new QSortFilterProxyModel(this);
    proxy_->setSourceModel(model_);
    proxy_->setSortRole(TStockModel::kSortRole);
    proxy_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Column -1 makes the filter match text in any column.
    proxy_->setFilterKeyColumn(-1);
    thumbnails_ = new TThumbnailLoader(this);
    copier_ = new TPhotoCopier(this);
    model_->SetCopies(copier_);
    connect(copier_, &TPhotoCopier::copied, this, &TStockWindow::OnCopied);
    // The run keeps the model and the copier by reference; both are children of this window.
    run_ = new TStockRun(host_, *model_, *copier_, this);
    fileWatch_ = new TStockFileWatch(this);
    connect(fileWatch_, &TStockFileWatch::changed, this, &TStockWindow::Reload);
    connect(run_, &TStockRun::stateChanged, this, &TStockWindow::SetState);
    connect(run_, &TStockRun::notice, this, &TStockWindow::notice);
    connect(thumbnails_, &TThumbnailLoader::loaded, model_, &TStockModel::SetThumbnail);
    connect(model_, &TStockModel::adNumberRefused, this, &TStockWindow::notice);

    const auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    QPushButton *open = button("BtnStockOpen", QStringLiteral("&Ouvrir…"));
    QPushButton *profile = button("BtnStockProfile", QStringLiteral("P&rofil…"));
    filter_ = new QLineEdit(this);
    filter_->setObjectName(QStringLiteral("EdStockFilter"));
    filter_->setPlaceholderText(QStringLiteral("Filtrer"));
    filter_->setClearButtonEnabled(true);
    // Checked by default, so the user validates each ad; the run receives the negation of this as
    // its validate flag.
    ChkValidateMyself = new QCheckBox(QStringLiteral("&Valider moi-même chaque annonce"), this);
    ChkValidateMyself->setObjectName(QStringLiteral("ChkValidateMyself"));
    ChkValidateMyself->setChecked(true);
    BtnPrepare = button("BtnPrepare", QStringLiteral("&Préparer"));
    BtnNext = button("BtnNext", QStringLiteral("&Suivant"));
    QPushButton *exportReport = button("BtnExportReport", QStringLiteral("&Exporter le rapport"));
    BtnDeleteSold = button("BtnDeleteSold", QStringLiteral("Supprimer les ven&dus"));

    auto *tools = new QHBoxLayout;
    tools->addWidget(open);
    tools->addWidget(profile);
    tools->addWidget(filter_, 1);
    tools->addWidget(ChkValidateMyself);
    tools->addWidget(BtnPrepare);
    tools->addWidget(BtnNext);
    tools->addWidget(exportReport);
    tools->addWidget(BtnDeleteSold);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("LblStockSummary"));
    summary_->setTextFormat(Qt::PlainText);
    summary_->setWordWrap(true);

    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("TblStock"));
    table_->setModel(proxy_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Only the ad's number is edited there, on a double click or F2.
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    table_->setSortingEnabled(true);
    // Column -1 keeps the rows in source order, which is the file's order, until a header is
    // clicked.
    table_->sortByColumn(-1, Qt::AscendingOrder);
    table_->setIconSize(TThumbnailLoader::kSize);
    table_->verticalHeader()->hide();
    // Each row is the thumbnail's height plus 4 pixels.
    table_->verticalHeader()->setDefaultSectionSize(TThumbnailLoader::kSize.height() + 4);
    table_->horizontalHeader()->setStretchLastSection(true);
    // Starting widths for the first seven columns only; the last section stretches to fill the
    // rest.
    const int widths[] = {72, 90, 260, 90, 60, 100, 60};
    for (int column = 0; column < int(std::size(widths)); ++column)
        table_->setColumnWidth(column, widths[column]);

    auto *problemsTitle = new QLabel(QStringLiteral("Erreurs du fichier"), this);
    problems_ = new QListWidget(this);
    problems_->setObjectName(QStringLiteral("LstStockProblems"));
    problems_->setMaximumHeight(120);
    problemsTitle->setBuddy(problems_);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(summary_);
    layout->addWidget(table_, 1);
    layout->addWidget(problemsTitle);
    layout->addWidget(problems_);

    connect(open, &QPushButton::clicked, this, &TStockWindow::ChooseFile);
    connect(new QShortcut(QKeySequence::Open, this), &QShortcut::activated, this,
            &TStockWindow::ChooseFile);
    connect(profile, &QPushButton::clicked, this, &TStockWindow::EditProfile);
    // What is typed filters as a fixed string, case-insensitively, across all columns.
    connect(filter_, &QLineEdit::textChanged, proxy_, &QSortFilterProxyModel::setFilterFixedString);
    connect(BtnPrepare, &QPushButton::clicked, this, &TStockWindow::Prepare);
    // The checkbox is read at each click, so the mode can change from one car to the next.
    connect(BtnNext, &QPushButton::clicked, this, [this] {
        run_->Next(!ChkValidateMyself->isChecked(), Caption(BtnNext), BtnNext->objectName());
    });
    connect(exportReport, &QPushButton::clicked, this, &TStockWindow::ExportReport);
    connect(BtnDeleteSold, &QPushButton::clicked, this, &TStockWindow::DeleteSold);
    // Both signals are connected, so a click and Enter both select the row; a second call only
    // repeats the same ClearAndSelect.
    connect(problems_, &QListWidget::itemActivated, this, &TStockWindow::OnProblemActivated);
    connect(problems_, &QListWidget::itemClicked, this, &TStockWindow::OnProblemActivated);
    // Shows the summary of the still-empty model.
    UpdateSummary();
}

TStockWindow::~TStockWindow() = default;

void TStockWindow::Show()
{
    show();
    raise();
    activateWindow();
}

bool TStockWindow::HasStock() const
{
    // A refused file counts as no stock, even when its path is set.
    return !model_->Stock().Path.isEmpty() && !model_->Stock().Refused();
}

void TStockWindow::ChooseFile()
{
    // The dialog starts in the open stock's folder, otherwise in the dialog's default folder.
    const QString start = HasStock() ? model_->Stock().Folder : QString();
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Ouvrir un fichier de stock"), start,
                                     FileDialogFilter(), nullptr, QFileDialog::DontUseNativeDialog);
    if (!path.isEmpty())
        Open(path);
}

bool TStockWindow::Open(const QString &path)
{
    // The table's rows are what a running preparation works through.
    if (run_->Running()) {
        // Returning false here leaves the current stock as it is.
        emit notice(QStringLiteral("Une préparation est en cours : le stock reste ouvert"));
        return false;
    }
    QElapsedTimer time;
    time.start();
    // Read always yields a TStock; a refused one is still loaded into the model, so its problems
    // and refusal show.
    const TStock stock = TStockFile::Read(path);
    // The run, thumbnails and copier are cleared before the model takes the new cars, so nothing
    // is left waiting on the old rows.
    run_->Forget();
    thumbnails_->Clear();
    copier_->Clear();
    model_->Reset(stock);
    problems_->clear();
    for (const TStockProblem &problem : stock.Problems) {
        auto *item = new QListWidgetItem(problem.Text(), problems_);
        // UserRole holds the source row, or -1 when no car starts at the problem's line.
        item->setData(Qt::UserRole, RowOfLine(stock, problem.Line));
    }
    // This item gets no UserRole data, which OnProblemActivated checks for and ignores.
    if (!stock.UnknownColumns.isEmpty())
        new QListWidgetItem(QStringLiteral("Colonnes ignorées : ") +
                                stock.UnknownColumns.join(QStringLiteral(", ")),
                            problems_);
    setWindowTitle(QStringLiteral("Stock – ") + QFileInfo(path).fileName());
    UpdateSummary();
    qCDebug(lcWorkflow).noquote() << "stock opened:" << path << stock.Cars.size() << "cars in"
                                  << time.elapsed() << "ms" << stock.Refusal;
    LogRows();
    // A refused file gets a title and a problem list, but it is not remembered or watched, and no
    // thumbnails or copies are made for it.
    if (stock.Refused())
        return false;
    table_->setFocus();
    QSettings(userfiles::SettingsPath(), QSettings::IniFormat).setValue(kLastStockKey, stock.Path);
    for (int row = 0; row < stock.Cars.size(); ++row) {
        if (!stock.Cars[row].Photos.isEmpty())
            thumbnails_->Load(row, stock.Cars[row].Photos.front(), stock.Folder);
    }
    RequestCopies();
    // Later saves of this path arrive through changed, which calls Reload.
    fileWatch_->Watch(stock.Path);
    return true;
}

void TStockWindow::Reload()
{
    // A run works through the rows as they are: the file is read after it.
    if (run_->Running()) {
        // Tries again in 1000 ms, until the run is over.
        fileWatch_->Retry(1000);
        return;
    }
    QStringList selected;
    // The selection is remembered by reference, not by row number, because re-reading can move
    // cars to other rows; every car that shares a selected reference is selected again.
    for (const QModelIndex &index : table_->selectionModel()->selectedRows(TStockModel::Reference))
        selected.append(index.data().toString());
    // Restored after reopening; QScrollBar clamps the value if the new table is shorter.
    const int scroll = table_->verticalScrollBar()->value();
    qCDebug(lcWorkflow).noquote() << "stock file changed on disk:" << model_->Stock().Path;
    // When the re-read file is refused, selection, scroll and notice are skipped.
    if (!Open(model_->Stock().Path))
        return;
    QItemSelection selection;
    // Walks proxy rows, so the selection is built in proxy indexes; cars hidden by the filter stay
    // unselected.
    for (int row = 0; row < proxy_->rowCount(); ++row) {
        const QModelIndex index = proxy_->index(row, TStockModel::Reference);
        if (selected.contains(index.data().toString()))
            selection.select(index, index);
    }
    table_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect |
                                                    QItemSelectionModel::Rows);
    table_->verticalScrollBar()->setValue(scroll);
    emit notice(QStringLiteral("Fichier de stock relu : ") +
                QFileInfo(model_->Stock().Path).fileName());
}

QString TStockWindow::CurrentAccount()
{
    // The account combines the site host with the saved profile; each account has its own saved
    // states.
    return TStockStates::Account(
        QString::fromLatin1(adtables::SiteHost.data(), qsizetype(adtables::SiteHost.size())),
        TAdvertiserProfile::Load());
}

void TStockWindow::RequestCopies()
{
    const TStock &stock = model_->Stock();
    // The long side is set before the requests, so the copies match the profile.
    copier_->SetLongSide(TAdvertiserProfile::Load().PhotoLongSide());
    for (const TStockCar &car : stock.Cars) {
        // Cars with any problem get no copies, so a car whose copy failed before is skipped next
        // time.
        if (car.Problems.isEmpty())
            copier_->Request(car.Photos, stock.Folder);
    }
}

// Copies are matched by source path, so a photo shared by several cars counts for each of them.
void TStockWindow::OnCopied(const TUploadCopy &copy)
{
    const TStock &stock = model_->Stock();
    for (int row = 0; row < stock.Cars.size(); ++row) {
        const TStockCar &car = stock.Cars[row];
        if (!car.Photos.contains(copy.Source))
            continue;
        if (copy.Problem.isEmpty()) {
            model_->CopyMade(row);
            continue;
        }
        const TStockProblem problem{car.Line, QString(), copy.Problem};
        // The text check adds a failure only once per car, even when the same copy fails again
        // after a new request.
        if (car.Problems.contains(problem.Text()))
            continue;
        model_->AddProblem(row, problem.Text());
        auto *item = new QListWidgetItem(problem.Text(), problems_);
        item->setData(Qt::UserRole, row);
        UpdateSummary();
    }
}

QString TStockWindow::LastStock()
{
    return QSettings(userfiles::SettingsPath(), QSettings::IniFormat)
        .value(kLastStockKey)
        .toString();
}

void TStockWindow::UpdateSummary()
{
    summary_->setText(model_->Summary());
}

// Model rows match the stock's cars one to one, so the same row indexes both.
void TStockWindow::LogRows() const
{
    // The table as a user reads it, for whoever follows the tool's
    // diagnostics (the desktop tests among them).
    for (int row = 0; row < model_->rowCount(); ++row)
        qCDebug(lcWorkflow).noquote()
            << "stock row" << model_->Stock().Cars[row].Reference << ":" << model_->StateText(row);
}

QList<int> TStockWindow::SelectedRows() const
{
    QList<int> rows;
    // Proxy rows are mapped to source rows and sorted ascending, so a series follows the file's
    // order whatever the table's sort: selected rows shown as 5 then 2 give [2, 5].
    for (const QModelIndex &index : table_->selectionModel()->selectedRows())
        rows.append(proxy_->mapToSource(index).row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TStockWindow::OnProblemActivated(QListWidgetItem *item)
{
    // For the unknown-columns item, toInt on a null QVariant gives 0, so without the isNull check
    // it would select row 0.
    const int row = item ? item->data(Qt::UserRole).toInt() : -1;
    if (row < 0 || item->data(Qt::UserRole).isNull())
        return;
    const QModelIndex index = proxy_->mapFromSource(model_->index(row, TStockModel::Reference));
    // Invalid when the row is hidden by the filter; then nothing is selected.
    if (!index.isValid())
        return;
    table_->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect |
                                                QItemSelectionModel::Rows);
    table_->scrollTo(index);
}

void TStockWindow::Prepare()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty()) {
        emit notice(QStringLiteral("Sélectionnez les véhicules à préparer"));
        return;
    }
    // validate is true only when the checkbox is unchecked.
    run_->Prepare(rows, !ChkValidateMyself->isChecked(), Caption(BtnPrepare),
                  BtnPrepare->objectName());
}

void TStockWindow::DeleteSold()
{
    // Ignored without a notice while a run goes on or no stock is open.
    if (run_->Running() || !HasStock())
        return;
    const QList<int> rows = run_->SoldRows();
    if (rows.isEmpty()) {
        emit notice(QStringLiteral("Aucun véhicule vendu avec un numéro d'annonce"));
        return;
    }
    QStringList numbers;
    for (int row : rows)
        numbers.append(model_->AdNumberOf(row));
    // %2 puts the same PluralS(count) into three words; the ad numbers follow on their own line.
    const QString question = QStringLiteral("Supprimer %1 annonce%2 de véhicule%2 vendu%2 ?\n\n%3")
                                 .arg(rows.size())
                                 .arg(PluralS(rows.size()))
                                 .arg(numbers.join(QStringLiteral(", ")));
    QMessageBox confirm(QMessageBox::Question, QStringLiteral("Supprimer les vendus"), question,
                        QMessageBox::NoButton, this);
    QPushButton *yes = confirm.addButton(QStringLiteral("&Supprimer"), QMessageBox::AcceptRole);
    // Annuler is the default button, so pressing Enter does not delete.
    confirm.setDefaultButton(confirm.addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole));
    confirm.exec();
    // Escape or closing the box leaves clickedButton different from yes, so nothing is deleted.
    if (confirm.clickedButton() == yes)
        run_->DeleteSold(rows, Caption(BtnDeleteSold), BtnDeleteSold->objectName());
}

void TStockWindow::PageLoaded(const QUrl &url, int httpStatus)
{
    run_->PageLoaded(url, httpStatus);
}

void TStockWindow::SetState(int row, TStockState::TKind kind, const QString &text)
{
    const TStock &stock = model_->Stock();
    // row is a source row from the run and must index an existing car.
    const QString &reference = stock.Cars[row].Reference;
    QString error;
    TStockState state{kind, text, QDateTime::currentDateTimeUtc()};
    // What was posted is kept with the validated car, to tell later what
    // the file has changed since.
    if (kind == TStockState::TKind::Validated)
        state.Posted = model_->Posted(row);
    // A failed save is only logged; the model, the journal and the summary are still updated.
    if (!states_.Set(model_->Account(), reference, state, &error))
        qWarning("nvk: the cars' states cannot be saved: %s", qPrintable(error));
    model_->StateChanged(row);
    Journal().StockState(stock.Path, reference, TStockStates::Label(kind), text);
    qCDebug(lcWorkflow).noquote() << "stock row" << reference << ":" << model_->StateText(row);
    UpdateSummary();
}

void TStockWindow::ExportReport()
{
    const TStock &stock = model_->Stock();
    if (!HasStock())
        return;
    const QFileInfo file(stock.Path);
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Exporter le rapport"),
        stock.Folder + QLatin1Char('/') + file.completeBaseName() + QStringLiteral("-rapport.csv"),
        FileDialogFilter(), nullptr, QFileDialog::DontUseNativeDialog);
    // Gives focus back to this window after the dialog.
    activateWindow();
    if (path.isEmpty())
        return;
    // The tool never writes to the stock file.
    if (QFileInfo(path).canonicalFilePath() == stock.Path) {
        QMessageBox::warning(
            this, QStringLiteral("Exporter le rapport"),
            QStringLiteral("Le rapport ne peut pas remplacer le fichier de stock."));
        return;
    }
    QString error;
    if (!TStockReport::Export(path, stock, states_, model_->Account(), &error)) {
        QMessageBox::warning(this, QStringLiteral("Exporter le rapport"),
                             QStringLiteral("Le rapport n'a pas été enregistré : ") + error);
        return;
    }
    qCDebug(lcWorkflow).noquote() << "stock report written:" << path;
    emit notice(QStringLiteral("Rapport enregistré : ") + QFileInfo(path).fileName());
}

void TStockWindow::EditProfile()
{
    TProfileDialog dialog(host_.Account(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Emitted before the account switch below.
    emit profileSaved();
    // Another company is another account, with its own states.
    model_->SetAccount(CurrentAccount());
    UpdateSummary();
    // Copies of another size are made ahead again.
    if (HasStock() && !run_->Running())
        RequestCopies();
    if (!dialog.PasswordNote().isEmpty())
        emit notice(QStringLiteral("Profil enregistré ; ") + dialog.PasswordNote());
}

void TStockWindow::closeEvent(QCloseEvent *event)
{
    // Closed while it prepares: the run stops at its next step, as with
    // Escape.
    if (run_->Running())
        TQuitWatcher::Instance().RequestStop();
    QWidget::closeEvent(event);
}
