#pragma once

#include "userfiles/userfiles.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>

class TSiteLists;

// What every ad of the company carries, kept in the user's configuration
// file ($XDG_CONFIG_HOME/nvk/nvk.conf, group "profil"). A value the file
// lacks is the program's own.
struct TAdvertiserProfile {
    QString Name = QStringLiteral("Tessaro Groupe");
    QString Siren = QStringLiteral("730214658");
    QString Email = QStringLiteral("contact@tessaro-groupe.test");
    QString Phone = QStringLiteral("0311223344");
    // Codes of the site's lists.
    QString Region = QStringLiteral("17");
    QString Department = QStringLiteral("59");
    QString ZipCode = QStringLiteral("59830");
    // Hosts besides the site's own that the browser may load from (a site
    // whose images come from another domain), separated by blanks or
    // commas.
    QString AddedHosts;
    // The long side of the photos sent, in pixels (« 1024 », « 1600 »,
    // « 2048 ») or « originale », and the least pause after the site's
    // answer to each photo, in seconds.
    QString PhotoSize = QStringLiteral("1600");
    QString PhotoPause = QStringLiteral("0");

    QStringList Hosts() const;
    // PhotoSize as a number of pixels, 0 for the photos' own size; a value
    // the tool does not know is 1600.
    int PhotoLongSide() const;
    // PhotoPause in milliseconds, 0 to 60 s; a value that is no such
    // number is none.
    uint32_t PhotoPauseMs() const;
    static constexpr int kMaxPhotoPauseSeconds = 60;

    // Each field's key in the file; Problems names the fields by them.
    static constexpr char kNameKey[] = "nom";
    static constexpr char kSirenKey[] = "siren";
    static constexpr char kEmailKey[] = "email";
    static constexpr char kPhoneKey[] = "telephone";
    static constexpr char kRegionKey[] = "region";
    static constexpr char kDepartmentKey[] = "departement";
    static constexpr char kZipCodeKey[] = "codepostal";
    static constexpr char kHostsKey[] = "hotes";
    static constexpr char kPhotoSizeKey[] = "taillephotos";
    static constexpr char kPhotoPauseKey[] = "pausephotos";

    // From the tool's settings file, or another.
    static TAdvertiserProfile Load(const QString &path = userfiles::SettingsPath());
    // False and *error when the file could not be written.
    bool Save(const QString &path = userfiles::SettingsPath(), QString *error = nullptr) const;

    // What is wrong, in French, by the key the field has in the file
    // ("siren", "email"…); empty when the profile can be posted.
    QMap<QString, QString> Problems(const TSiteLists &lists) const;

    // A phone number or a SIREN without the spaces and dots people write
    // between groups of digits: "03 11 22 33 44", "03.11.22.33.44",
    // "443 061 841".
    static QString Digits(const QString &number);
    // Nine digits whose Luhn sum is a multiple of ten.
    static bool ValidSiren(const QString &siren);
};
