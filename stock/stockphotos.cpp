#include "stock/stockphotos.h"

#include "photos/photoreader.h"
#include "stock/stockvalues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

TStockPhotos::TStockPhotos(const QString &folder)
    : folder_(folder), collator_(QLocale(QLocale::French, QLocale::France))
{
    // Numbers in names in their order: "2.jpg" before "10.jpg". The C
    // locale's collator compares code points only: the order is French's.
    collator_.setNumericMode(true);
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
}

QStringList TStockPhotos::Photos(const QString &cell, const QString &reference,
                                 QStringList *problems) const
{
    if (cell.isEmpty())
        return reference.isEmpty() ? QStringList() : FolderPhotos(reference, problems);
    // A name may hold a comma: with '|' between the names, commas are theirs.
    const QChar separator = cell.contains(QLatin1Char('|')) ? QLatin1Char('|') : QLatin1Char(',');
    QStringList names;
    for (const QString &name : cell.split(separator)) {
        if (!name.trimmed().isEmpty())
            names.append(name.trimmed());
    }
    if (names.size() > kMaxPerCar) {
        problems->append(QStringLiteral("%1 photos, %2 au plus").arg(names.size()).arg(kMaxPerCar));
        names.resize(kMaxPerCar);
    }
    return Checked(names, problems);
}

QStringList TStockPhotos::FolderPhotos(const QString &reference, QStringList *problems) const
{
    const QString relative = QStringLiteral("photos/") + reference;
    const QString folder = QDir::cleanPath(folder_ + QLatin1Char('/') + relative);
    if (!Inside(folder)) {
        problems->append(QStringLiteral("le dossier %1 est hors du dossier du fichier de stock")
                             .arg(TStockValues::Quoted(relative)));
        return {};
    }
    // Every file of the folder: one that is no photo is named, never passed
    // over (hidden files, a file manager's own, aside).
    QStringList names = QDir(folder).entryList(QDir::Files);
    std::sort(names.begin(), names.end(), collator_);
    if (names.size() > kMaxPerCar) {
        problems->append(QStringLiteral("%1 photos dans %2, %3 au plus")
                             .arg(names.size())
                             .arg(TStockValues::Quoted(relative))
                             .arg(kMaxPerCar));
        names.resize(kMaxPerCar);
    }
    for (QString &name : names)
        name.prepend(relative + QLatin1Char('/'));
    return Checked(names, problems);
}

QStringList TStockPhotos::Checked(const QStringList &names, QStringList *problems) const
{
    QStringList photos;
    for (const QString &name : names) {
        QString problem;
        const QString photo = Checked(name, &problem);
        if (photo.isEmpty())
            problems->append(problem);
        else
            photos.append(photo);
    }
    return photos;
}

QString TStockPhotos::Checked(const QString &name, QString *problem) const
{
    const QString quoted = TStockValues::Quoted(name);
    const QString path =
        QDir::cleanPath(QDir::isAbsolutePath(name) ? name : folder_ + QLatin1Char('/') + name);
    const QString outside = quoted + QStringLiteral(" est hors du dossier du fichier de stock");
    if (!Inside(path)) {
        *problem = outside;
        return {};
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        *problem = quoted + QStringLiteral(" est introuvable");
        return {};
    }
    const QString canonical = Canonical(info);
    if (!Inside(canonical)) {
        *problem = outside;
        return {};
    }
    if (!info.isFile()) {
        *problem = quoted + QStringLiteral(" n'est pas un fichier");
        return {};
    }
    if (info.size() > kMaxBytes) {
        *problem =
            quoted + QStringLiteral(" pèse %1 Mo, %2 Mo au plus sont acceptés")
                         .arg(QLocale(QLocale::French).toString(info.size() / 1048576.0, 'f', 1))
                         .arg(kMaxBytes / 1048576);
        return {};
    }
    QFile file(canonical);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = quoted + QStringLiteral(" ne peut pas être lu : ") + file.errorString();
        return {};
    }
    // The name's extension tells nothing: the first bytes tell what it is.
    const QByteArray head = file.read(12);
    if (TPhotoReader::FormatOf(head).isEmpty()) {
        *problem = quoted + QStringLiteral(" n'est pas une photo JPEG, PNG ou HEIC");
        return {};
    }
    return canonical;
}

QString TStockPhotos::Canonical(const QFileInfo &info) const
{
    // Resolving a path reads each of its folders' links: a folder's own path
    // is resolved once, and a photo that is no link is its folder's plus its
    // name.
    if (info.isSymLink())
        return info.canonicalFilePath();
    QString &folder = canonicalFolders_[info.path()];
    if (folder.isEmpty())
        folder = QFileInfo(info.path()).canonicalFilePath();
    if (folder.isEmpty())
        return {};
    return folder.endsWith(QLatin1Char('/')) ? folder + info.fileName()
                                             : folder + QLatin1Char('/') + info.fileName();
}

bool TStockPhotos::Inside(const QString &path) const
{
    // The root folder is the one canonical path that ends with '/'.
    return path.startsWith(folder_.endsWith(QLatin1Char('/')) ? folder_
                                                              : folder_ + QLatin1Char('/'));
}
