#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <deque>

class QUrl;
class TForm1;
class TStockWindow;

// What the stock window runs on the site, each a workflow of the main
// window's: the preparation of a series of cars, one after the other, each
// left « prêt à valider » for the user (who validates it on the page, which
// the run sees) or validated by the tool; and the deletion of the sold
// cars' ads.
class TStockRun : public QObject {
    Q_OBJECT

public:
    TStockRun(TForm1 &form, TStockWindow &window);

    // Whether a preparation or a deletion runs now.
    bool Running() const { return preparing_; }

    // Starts a series with these rows (those the file gets wrong are left
    // aside); with validate, the tool validates each ad itself.
    void Prepare(const QList<int> &rows, bool validate);
    // The next car of the series.
    void Next(bool validate);
    // The ads of the sold cars that have one, deleted one after the other
    // once the user has confirmed their numbers.
    void DeleteSold();
    // Another stock was opened: the series and the car waiting go.
    void Forget();

private:
    void PrepareQueue(bool validate);
    void OnLoadEnded(const QUrl &url, int httpStatus);

    TForm1 &form_;
    TStockWindow &window_;
    // The cars still to prepare in this series, by row, and how far it is.
    std::deque<int> queue_;
    int runDone_ = 0;
    int runTotal_ = 0;
    bool preparing_ = false;
    // The car left for the user to validate, and where its form goes.
    int awaiting_ = -1;
    QString awaitingAction_;
};
