#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QThreadPool>

// Reads the stock's thumbnails off the window's thread: each photo is read
// and scaled by a thread of the loader's own pool, and handed back to the
// window's thread, so that the window answers while hundreds of photos are
// read. A newer batch makes the older one's late results go unheard.
class TThumbnailLoader : public QObject {
    Q_OBJECT

public:
    static constexpr QSize kSize{64, 48};

    explicit TThumbnailLoader(QObject *parent = nullptr);
    ~TThumbnailLoader() override;

    // Starts a new batch: what the previous one has not read yet is
    // dropped.
    void Clear();
    // A photo of the stock whose folder is Folder, read as the copies are:
    // a regular file inside it once links are resolved.
    void Load(int row, const QString &path, const QString &folder);
    // Waits until every photo asked for has been read (benchmarks, tests).
    void WaitForDone();

signals:
    void loaded(int row, const QImage &image);

private:
    QThreadPool pool_;
    int batch_ = 0;
};
