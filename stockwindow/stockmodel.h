#pragma once

#include "stock/stock.h"
#include "stock/stockstate.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QJsonObject>
#include <QPixmap>

class TPhotoCopier;
class TStockStates;

// The cars of the open stock as the stock window's table shows them: the
// first photo's thumbnail, reference, title, price, year, mileage, number of
// photos and state. Sorting sees numbers as numbers (Qt::UserRole); a car
// with problems in the file shows them and says so in its state.
class TStockModel : public QAbstractTableModel {
    Q_OBJECT

public:
public:
    enum TColumn {
        Photo,
        Reference,
        Title,
        Price,
        Year,
        Mileage,
        PhotoCount,
        State,
        AdNumber,
        ColumnCount
    };
    static constexpr int kSortRole = Qt::UserRole;

    TStockModel(TStockStates &states, QObject *parent = nullptr);

    void Reset(const TStock &stock);
    // The account whose states the table shows.
    void SetAccount(const QString &account);
    const QString &Account() const { return account_; }
    const TStock &Stock() const { return stock_; }

    // The state column's text for a car: « à préparer », « prêt à valider »,
    // « validé le 13/12/2026 à 14:02 », « erreur : … », « erreur dans le
    // fichier », « en préparation ».
    QString StateText(int row) const;
    // The line over the table: the file's name, its cars by state (in the
    // order a car goes through them, the file's faulty cars last) and its
    // photos; or why no file is open.
    QString Summary() const;
    // The row being prepared now, shown so (-1: none).
    void SetBusyRow(int row);
    // A car's state changed in the states kept.
    void StateChanged(int row);
    void SetThumbnail(int row, const QImage &image);
    // Where the photos' upload copies come from: the photo count's tooltip
    // says what will be sent of each against the original.
    void SetCopies(const TPhotoCopier *copies) { copies_ = copies; }
    // A copy of the car's photos was made: its count's tooltip and its
    // state may say more.
    void CopyMade(int row);
    // What is wrong with the car that the file did not say (a photo that
    // cannot be read): the car is then never posted as it is.
    void AddProblem(int row, const QString &problem);
    // The photo count's tooltip.
    QString PhotosToolTip(int row) const;
    // The number of the car's ad: the stock file's, or else the one the
    // user entered in the table (« N° d'annonce », kept with the car's
    // state); empty when none is known.
    QString AdNumberOf(int row) const;
    // What is posted of the car now, to keep with it once validated, and
    // what the file says otherwise than the ad validated (postedcar.h).
    QJsonObject Posted(int row) const;
    QStringList ChangesSincePosted(int row) const;

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // A number entered in the table was refused, and why, in French.
    void adNumberRefused(const QString &problem);

private:
    TStockState StateOf(int row) const;
    // The content hashes of the car's photos, from their copies (empty for
    // a photo not read yet), the originals' and, when asked, the sent
    // ones; true when every photo has been read.
    bool PhotoHashes(int row, QStringList *originals, QStringList *sent) const;
    // A state's words after a count of its cars: « 2 validés »; the sold
    // and the faulty cars have kinds of their own.
    static constexpr int kSoldKind = 100;
    static constexpr int kFaultyKind = 101;
    static QString CountedLabel(int kind, int count);

    TStockStates &states_;
    TStock stock_;
    QHash<int, QPixmap> thumbnails_;
    int busyRow_ = -1;
    QString account_;
    const TPhotoCopier *copies_ = nullptr;
};
