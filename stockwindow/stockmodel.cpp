/*
 * Serves the open stock's cars to the stock window's table. It joins each car as the file gives it
 * with its state, kept per account in TStockStates, and with the photo copies the copier made.
 * Reset replaces the whole stock and drops the thumbnails keyed by row, while the other setters
 * repaint only the cells they affect through dataChanged. The state text, the summary line and the
 * tooltips are built on demand from the same sources. An ad number typed in the table is checked,
 * then stored in the states, never in the stock.
 */
#include "stockwindow/stockmodel.h"

#include "photos/photocopier.h"
#include "stock/postedcar.h"
#include "stock/stockstates.h"
#include "stock/stockvalues.h"
#include "workflows/plural.h"

#include <QBrush>
#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QLocale>

#include <map>

TStockModel::TStockModel(TStockStates &states, QObject *parent)
    : QAbstractTableModel(parent), states_(states)
{}

void TStockModel::Reset(const TStock &stock)
{
    beginResetModel();
    stock_ = stock;
    // Thumbnails and the busy row are keyed by row number, which means nothing for a new stock.
    thumbnails_.clear();
    busyRow_ = -1;
    endResetModel();
}

int TStockModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(stock_.Cars.size());
}

int TStockModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

TStockState TStockModel::StateOf(int row) const
{
    // The account chosen with SetAccount picks whose states are read, and the car's reference is
    // the key.
    return states_.State(account_, stock_.Cars[row].Reference);
}

QString TStockModel::Summary() const
{
    if (stock_.Path.isEmpty())
        return QStringLiteral("Aucun fichier de stock ouvert (Ctrl+O).");
    const QString name = QFileInfo(stock_.Path).fileName();
    if (stock_.Refused())
        return name + QStringLiteral(" n'est pas ouvert : ") + stock_.Refusal;
    // The sold cars are counted after every state, the file's faulty cars
    // last.
    std::map<int, int> counts;
    int photos = 0;
    for (int row = 0; row < rowCount(); ++row) {
        const TStockCar &car = stock_.Cars[row];
        const TStockState state = StateOf(row);
        // Each car counts once: file problems win over sold, and sold only replaces ToPrepare, so
        // a sold car already posted counts under its state.
        const int kind = !car.Problems.isEmpty() ? kFaultyKind
                         : car.Sold && state.Kind == TStockState::TKind::ToPrepare
                             ? kSoldKind
                             : int(state.Kind);
        ++counts[kind];
        photos += int(car.Photos.size());
    }
    QStringList parts;
    // std::map visits kinds in ascending order, so sold (100) and faulty (101) come after any
    // lower kind: 2 to prepare, 1 sold and 1 faulty give three parts in that order.
    for (const auto &[kind, count] : counts)
        parts.append(QStringLiteral("%1 %2").arg(count).arg(CountedLabel(kind, count)));
    const int cars = int(stock_.Cars.size());
    return QStringLiteral("%1 : %2 véhicule%3 (%4), %5 photo%6")
        .arg(name)
        .arg(cars)
        .arg(PluralS(cars), parts.join(QStringLiteral(", ")))
        .arg(photos)
        .arg(PluralS(photos));
}

QString TStockModel::CountedLabel(int kind, int count)
{
    using TKind = TStockState::TKind;
    switch (kind) {
    case int(TKind::ToPrepare):
        return QStringLiteral("à préparer");
    case int(TKind::ReadyToValidate):
        return Plural(count, QStringLiteral("prêt à valider"), QStringLiteral("prêts à valider"));
    case int(TKind::Validated):
        return Plural(count, QStringLiteral("validé"), QStringLiteral("validés"));
    case int(TKind::Error):
        return QStringLiteral("en erreur");
    case int(TKind::Deletion):
        return Plural(count, QStringLiteral("annonce supprimée ou en suppression"),
                      QStringLiteral("annonces supprimées ou en suppression"));
    case kSoldKind:
        return Plural(count, QStringLiteral("vendu"), QStringLiteral("vendus"));
    default:
        return QStringLiteral("avec des erreurs dans le fichier");
    }
}

QString TStockModel::StateText(int row) const
{
    // The busy row overrides everything, even file problems, while the car is being worked.
    if (row == busyRow_)
        return QStringLiteral("en préparation");
    const TStockCar &car = stock_.Cars[row];
    if (!car.Problems.isEmpty())
        return QStringLiteral("erreur dans le fichier");
    const TStockState state = StateOf(row);
    // A sold car the tool never posted is simply sold.
    if (car.Sold && state.Kind == TStockState::TKind::ToPrepare)
        return QStringLiteral("vendu");
    const QString label = TStockStates::Label(state.Kind);
    switch (state.Kind) {
    case TStockState::TKind::Validated: {
        const QString validated =
            label + QStringLiteral(" le ") +
            QLocale(QLocale::French)
                .toString(state.Time.toLocalTime(), QStringLiteral("dd/MM/yyyy 'à' HH:mm"));
        // Changes are listed only for validated cars, against the snapshot kept when they were
        // posted.
        const QStringList changes = ChangesSincePosted(row);
        return changes.isEmpty()
                   ? validated
                   : validated + QStringLiteral(" ; modifié depuis la publication : ") +
                         changes.join(QStringLiteral(", "));
    }
    case TStockState::TKind::Error:
    case TStockState::TKind::Deletion:
        return label + QStringLiteral(" : ") + state.Text;
    default:
        return label;
    }
}

void TStockModel::SetBusyRow(int row)
{
    const int before = std::exchange(busyRow_, row);
    // Both the row losing the mark and the row gaining it are repainted; -1 or a row beyond the
    // stock fails the bounds check and is skipped.
    for (int changed : {before, row}) {
        if (changed >= 0 && changed < rowCount())
            StateChanged(changed);
    }
}

void TStockModel::StateChanged(int row)
{
    emit dataChanged(index(row, State), index(row, State));
}

void TStockModel::SetThumbnail(int row, const QImage &image)
{
    // Images for rows outside the current stock, and null images, are dropped.
    if (row < 0 || row >= rowCount() || image.isNull())
        return;
    thumbnails_.insert(row, QPixmap::fromImage(image));
    emit dataChanged(index(row, Photo), index(row, Photo));
}

void TStockModel::SetAccount(const QString &account)
{
    if (account == account_)
        return;
    account_ = account;
    // Every row's state depends on the account, so the whole State column is repainted; the early
    // return spares that when the account is unchanged.
    if (rowCount() > 0)
        emit dataChanged(index(0, State), index(rowCount() - 1, State));
}

void TStockModel::CopyMade(int row)
{
    // The state may now say which photos changed since the ad was posted.
    emit dataChanged(index(row, PhotoCount), index(row, State));
}

void TStockModel::AddProblem(int row, const QString &problem)
{
    // A problem already listed is not added twice.
    if (row < 0 || row >= rowCount() || stock_.Cars[row].Problems.contains(problem))
        return;
    stock_.Cars[row].Problems.append(problem);
    // The whole row is repainted because a faulty car changes colour and tooltip in every column.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

QString TStockModel::PhotosToolTip(int row) const
{
    const TStockCar &car = stock_.Cars[row];
    // Without a copier there is nothing to say, and a car without photos has no tooltip.
    if (car.Photos.isEmpty() || !copies_)
        return {};
    QStringList lines;
    qint64 sent = 0;
    qint64 originals = 0;
    int ready = 0;
    for (const QString &photo : car.Photos) {
        const QString name = QFileInfo(photo).fileName();
        const TUploadCopy *copy = copies_->Find(photo);
        // No copy yet means the copier has not reached this photo; a copy with an empty path
        // carries the reason it could not be made.
        if (!copy) {
            lines.append(name + QStringLiteral(" : copie en préparation"));
            continue;
        }
        if (copy->Path.isEmpty()) {
            lines.append(copy->Problem);
            continue;
        }
        ++ready;
        sent += copy->Bytes;
        originals += copy->OriginalBytes;
        lines.append(QStringLiteral("%1 : %2 envoyée au lieu de %3")
                         .arg(name, TUploadCopy::SizeText(copy->Size, copy->Bytes),
                              TUploadCopy::SizeText(copy->OriginalSize, copy->OriginalBytes)));
    }
    // The total line goes on top only when every photo has a copy; 1048576 bytes make one Mo, so
    // 3670016 sent bytes read as « 3,5 » with the French decimal comma.
    if (ready == car.Photos.size()) {
        const QLocale french(QLocale::French);
        lines.prepend(QStringLiteral("Envoi : %1 Mo au lieu de %2 Mo")
                          .arg(french.toString(sent / 1048576.0, 'f', 1),
                               french.toString(originals / 1048576.0, 'f', 1)));
    }
    return lines.join(QLatin1Char('\n'));
}

QVariant TStockModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    const TStockCar &car = stock_.Cars[row];
    const bool faulty = !car.Problems.isEmpty();
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case Reference:
            return car.Reference;
        case Title:
            return car.Title;
        case Price:
            return TStockValues::Grouped(car.Price, QStringLiteral("€"));
        case Year:
            return car.Year;
        case Mileage:
            return TStockValues::Grouped(car.Mileage, QStringLiteral("km"));
        case PhotoCount:
            return int(car.Photos.size());
        case State:
            return StateText(row);
        case AdNumber:
            return AdNumberOf(row);
        default:
            return {};
        }
    case Qt::EditRole:
        // Editing starts from the number shown, whether it is the file's or the one entered.
        return index.column() == AdNumber ? AdNumberOf(row) : QVariant();
    case kSortRole:
        switch (index.column()) {
        // Numeric columns sort by value, so 9500 comes before 12000 where text order would not put
        // it; a value that does not convert sorts as 0, and the Photo column keeps the file's
        // order.
        case Price:
            return car.Price.toLongLong();
        case Year:
            return car.Year.toInt();
        case Mileage:
            return car.Mileage.toLongLong();
        case PhotoCount:
            return int(car.Photos.size());
        case Photo:
            return row;
        default:
            return data(index, Qt::DisplayRole);
        }
    case Qt::DecorationRole:
        if (index.column() == Photo)
            return thumbnails_.value(row);
        return {};
    case Qt::ToolTipRole:
        // A faulty car's problems are the tooltip of every column, ahead of each column's own
        // tooltip.
        if (faulty)
            return car.Problems.join(QLatin1Char('\n'));
        if (index.column() == State)
            return StateText(row);
        if (index.column() == PhotoCount)
            return PhotosToolTip(row);
        if (index.column() == AdNumber)
            return !car.AdNumber.isEmpty()
                       ? QStringLiteral("Le numéro que donne le fichier de stock")
                       : QStringLiteral("Le numéro que le site a donné à l'annonce : "
                                        "double-cliquez pour le saisir ou le corriger");
        return {};
    case Qt::ForegroundRole:
        // Dark red text marks a faulty car in every column.
        if (faulty)
            return QBrush(QColor(0xB0, 0x00, 0x20));
        return {};
    case Qt::AccessibleDescriptionRole:
        return faulty ? car.Problems.join(QLatin1Char('\n')) : StateText(row);
    default:
        return {};
    }
}

QVariant TStockModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and other roles keep the base class's behaviour.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Photo:
        return QStringLiteral("Photo");
    case Reference:
        return QStringLiteral("Référence");
    case Title:
        return QStringLiteral("Titre");
    case Price:
        return QStringLiteral("Prix");
    case Year:
        return QStringLiteral("Année");
    case Mileage:
        return QStringLiteral("Kilométrage");
    case PhotoCount:
        return QStringLiteral("Photos");
    case State:
        return QStringLiteral("État");
    case AdNumber:
        return QStringLiteral("N° d'annonce");
    default:
        return {};
    }
}

bool TStockModel::PhotoHashes(int row, QStringList *originals, QStringList *sent) const
{
    bool read = true;
    // One entry is appended per photo even when its copy or hash is missing, so the lists stay
    // index-aligned with the car's photos; read turns false at the first missing hash.
    for (const QString &photo : stock_.Cars[row].Photos) {
        const TUploadCopy *copy = copies_ ? copies_->Find(photo) : nullptr;
        read = read && copy && !copy->OriginalHash.isEmpty();
        originals->append(copy ? copy->OriginalHash : QString());
        if (sent)
            sent->append(copy ? copy->SentHash : QString());
    }
    return read;
}

QJsonObject TStockModel::Posted(int row) const
{
    QStringList originals;
    QStringList sent;
    PhotoHashes(row, &originals, &sent);
    // Unread photos reach the snapshot as empty strings, as PhotoHashes gives them.
    return postedcar::Snapshot(stock_.Cars[row], originals, sent);
}

QStringList TStockModel::ChangesSincePosted(int row) const
{
    // The photos are compared once each has been read for its copy.
    QStringList hashes;
    const bool read = PhotoHashes(row, &hashes, nullptr);
    // When any photo is unread, Changes gets a null hash list instead of partial hashes.
    return postedcar::Changes(StateOf(row).Posted, stock_.Cars[row], read ? &hashes : nullptr);
}

QString TStockModel::AdNumberOf(int row) const
{
    const TStockCar &car = stock_.Cars[row];
    // The file's number takes precedence over the one kept in the states.
    return car.AdNumber.isEmpty() ? StateOf(row).AdNumber : car.AdNumber;
}

Qt::ItemFlags TStockModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // The file's own number is the file's to change.
    if (index.isValid() && index.column() == AdNumber &&
        stock_.Cars[index.row()].AdNumber.isEmpty() && !account_.isEmpty())
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TStockModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const TStockCar &car = stock_.Cars[index.row()];
    // Spaces are removed anywhere, so « 12 345 678 » is checked as « 12345678 »; an empty entry
    // skips the check and is passed on empty.
    QString number = value.toString().trimmed();
    number.remove(QLatin1Char(' '));
    QString problem;
    if (!number.isEmpty())
        number = TStockValues::AdNumber(number, &problem);
    if (!problem.isEmpty()) {
        // The refusal names the car's reference before the reason, and the state is left
        // untouched.
        emit adNumberRefused(car.Reference + QStringLiteral(" : ") + problem);
        return false;
    }
    QString error;
    // A refusal from the states is reported through the same signal.
    if (!states_.SetAdNumber(account_, car.Reference, number, &error))
        emit adNumberRefused(error);
    emit dataChanged(index, index);
    return true;
}
