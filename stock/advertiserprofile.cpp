/*
 * Reads, writes and checks the advertiser profile kept in an INI file's "profil" group. Load and
 * Save go field by field through the kKeys table of member pointers, so a field of the struct is
 * stored only once it is listed there. A key the file lacks keeps the struct's default. Problems
 * checks the values, including against the site's region and department lists. The Photo accessors
 * turn the free-text photo settings into numbers, falling back when a value is not one they know.
 */
#include "stock/advertiserprofile.h"

#include "stock/sitelists.h"

#include <QRegularExpression>
#include <QSettings>

namespace {

const QString kGroup = QStringLiteral("profil");

// Each field and its key in the file.
struct TKey {
    QString TAdvertiserProfile::*Field;
    const char *Key;
};

constexpr TKey kKeys[] = {
    {&TAdvertiserProfile::Name, TAdvertiserProfile::kNameKey},
    {&TAdvertiserProfile::Siren, TAdvertiserProfile::kSirenKey},
    {&TAdvertiserProfile::Email, TAdvertiserProfile::kEmailKey},
    {&TAdvertiserProfile::Phone, TAdvertiserProfile::kPhoneKey},
    {&TAdvertiserProfile::Region, TAdvertiserProfile::kRegionKey},
    {&TAdvertiserProfile::Department, TAdvertiserProfile::kDepartmentKey},
    {&TAdvertiserProfile::ZipCode, TAdvertiserProfile::kZipCodeKey},
    {&TAdvertiserProfile::AddedHosts, TAdvertiserProfile::kHostsKey},
    {&TAdvertiserProfile::PhotoSize, TAdvertiserProfile::kPhotoSizeKey},
    {&TAdvertiserProfile::PhotoPause, TAdvertiserProfile::kPhotoPauseKey},
};

} // namespace

// Splits on any run of blanks, commas or semicolons, with empty pieces dropped: "a.test,
// b.test;;c.test" gives three hosts.
QStringList TAdvertiserProfile::Hosts() const
{
    static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
    return AddedHosts.split(separators, Qt::SkipEmptyParts);
}

TAdvertiserProfile TAdvertiserProfile::Load(const QString &path)
{
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(kGroup);
    TAdvertiserProfile profile;
    for (const TKey &key : kKeys) {
        const QVariant value = settings.value(QLatin1String(key.Key), profile.*key.Field);
        // A comma outside quotes in the file makes QSettings read a list:
        // "nom=Autos du Nord, Lille" as written by hand is one name.
        profile.*key.Field = (value.typeId() == QMetaType::QStringList
                                  ? value.toStringList().join(QStringLiteral(", "))
                                  : value.toString())
                                 .trimmed();
    }
    return profile;
}

bool TAdvertiserProfile::Save(const QString &path, QString *error) const
{
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(kGroup);
    for (const TKey &key : kKeys) {
        // Values are trimmed on save, and Phone and Siren are stored as digits only: "03 11 22 33
        // 44" is written as 0311223344.
        const QString value = (this->*key.Field).trimmed();
        const bool digits =
            key.Field == &TAdvertiserProfile::Phone || key.Field == &TAdvertiserProfile::Siren;
        settings.setValue(QLatin1String(key.Key), digits ? Digits(value) : value);
    }
    settings.endGroup();
    // sync writes the file now so that status() reflects this write when it is checked below.
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    if (error)
        *error = QStringLiteral("le profil n'a pas pu être enregistré dans « %1 »").arg(path);
    return false;
}

QMap<QString, QString> TAdvertiserProfile::Problems(const TSiteLists &lists) const
{
    using TList = TSiteLists::TList;
    QMap<QString, QString> problems;
    if (Name.trimmed().isEmpty())
        problems.insert(QLatin1String(kNameKey), QStringLiteral("le nom de la société manque"));
    // Spaces and dots are removed first, so a SIREN written in groups is checked on its nine
    // digits.
    if (!ValidSiren(Digits(Siren)))
        problems.insert(QLatin1String(kSirenKey),
                        QStringLiteral("le SIREN a neuf chiffres dont le dernier est une clé de "
                                       "contrôle : « %1 » n'en est pas un")
                            .arg(Siren));
    // Only exactly one @ with text on both sides and no space is asked for; a dot in the domain is
    // not required.
    const QStringList parts = Email.trimmed().split(QLatin1Char('@'));
    if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty() ||
        Email.trimmed().contains(QLatin1Char(' ')))
        problems.insert(
            QLatin1String(kEmailKey),
            QStringLiteral("« %1 » n'est pas une adresse e-mail (nom@domaine)").arg(Email));
    static const QRegularExpression phone(QStringLiteral(R"(^0\d{9}$)"));
    if (!phone.match(Digits(Phone)).hasMatch())
        problems.insert(QLatin1String(kPhoneKey),
                        QStringLiteral("« %1 » n'est pas un numéro de téléphone : dix chiffres "
                                       "commençant par 0 sont attendus")
                            .arg(Phone));
    static const QRegularExpression zip(QStringLiteral(R"(^\d{5}$)"));
    if (!zip.match(ZipCode.trimmed()).hasMatch())
        problems.insert(
            QLatin1String(kZipCodeKey),
            QStringLiteral("« %1 » n'est pas un code postal : cinq chiffres sont attendus")
                .arg(ZipCode));
    // The department is tested against the region only when the region is known, so a wrong region
    // does not also flag a department as outside it.
    const QString region = lists.Label(TList::Region, Region);
    if (region.isEmpty())
        problems.insert(QLatin1String(kRegionKey),
                        QStringLiteral("« %1 » n'est pas une région du site").arg(Region));
    if (lists.Label(TList::Department, Department).isEmpty())
        problems.insert(QLatin1String(kDepartmentKey),
                        QStringLiteral("« %1 » n'est pas un département du site").arg(Department));
    else if (!region.isEmpty() && lists.RegionOf(Department) != Region)
        problems.insert(QLatin1String(kDepartmentKey),
                        QStringLiteral("« %1 » n'est pas un département de la région %2")
                            .arg(lists.Label(TList::Department, Department), region));
    return problems;
}

// Only "originale", 1024 and 2048 are read as such; anything else, such as "800" or an empty
// value, gives 1600.
int TAdvertiserProfile::PhotoLongSide() const
{
    if (PhotoSize == QLatin1String("originale"))
        return 0;
    const int side = PhotoSize.toInt();
    return side == 1024 || side == 2048 ? side : 1600;
}

// Example: " 5 " gives 5000; "0", "-3", "61" and "deux" all give 0.
uint32_t TAdvertiserProfile::PhotoPauseMs() const
{
    bool number = false;
    const int seconds = PhotoPause.trimmed().toInt(&number);
    return number && seconds > 0 && seconds <= kMaxPhotoPauseSeconds ? uint32_t(seconds) * 1000 : 0;
}

QString TAdvertiserProfile::Digits(const QString &number)
{
    QString digits = number;
    digits.remove(QRegularExpression(QStringLiteral(R"([\s.])")));
    return digits;
}

bool TAdvertiserProfile::ValidSiren(const QString &siren)
{
    static const QRegularExpression nine(QStringLiteral(R"(^\d{9}$)"));
    if (!nine.match(siren).hasMatch())
        return false;
    // From the right, every second digit is doubled, and a two-digit double
    // counts as the sum of its digits.
    int sum = 0;
    // Example: for 000000018, the rightmost 8 counts as 8, the 1 before it doubles to 2, the rest
    // are 0; the sum is 10, so it is valid. A doubled 7 is 14 and counts as 5.
    for (int i = 0; i < 9; ++i) {
        int digit = siren[8 - i].digitValue();
        if (i % 2 == 1)
            digit = digit * 2 > 9 ? digit * 2 - 9 : digit * 2;
        sum += digit;
    }
    return sum % 10 == 0;
}
