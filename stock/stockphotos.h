#pragma once

#include "photos/photoreader.h"

#include <QCollator>
#include <QHash>
#include <QString>
#include <QStringList>

class QFileInfo;

// The photos of a stock file's cars: those a row names, relative to the
// file's folder, or else the images of photos/<reference>/ beside the file.
// Each must be a JPEG, PNG or HEIC by its first bytes, at most kMaxBytes, and lie
// inside the file's folder once ".." and symbolic links are resolved, so
// that a stock file sent by someone else cannot make the tool post any
// other file of the user's. Only their size and first bytes are read.
class TStockPhotos {
public:
    static constexpr qint64 kMaxBytes = TPhotoReader::kMaxFileBytes;
    // Twice as many as the site takes for an ad: more is a mistake, and the
    // bound keeps a long file from making the tool look at files for long.
    static constexpr int kMaxPerCar = 20;

    // The stock file's folder, canonical.
    explicit TStockPhotos(const QString &folder);

    // The absolute paths of a car's photos, symbolic links resolved: from
    // the cell when it names any, separated by '|' or else by ',', or from
    // the car's folder. Each photo that fails the checks is left out and
    // its problem added to *problems.
    QStringList Photos(const QString &cell, const QString &reference, QStringList *problems) const;

private:
    QStringList FolderPhotos(const QString &reference, QStringList *problems) const;
    // The canonical paths of the photos that pass the checks, and the
    // problems of the others.
    QStringList Checked(const QStringList &names, QStringList *problems) const;
    // The photo's canonical path, or empty and the problem.
    QString Checked(const QString &name, QString *problem) const;
    QString Canonical(const QFileInfo &info) const;
    bool Inside(const QString &path) const;

    QString folder_;
    QCollator collator_;
    // Each folder of photos and its canonical path.
    mutable QHash<QString, QString> canonicalFolders_;
};
