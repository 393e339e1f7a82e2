/*
 * Checks how an advertiser profile reports its problems and how it is stored. A table of cases
 * each starts from a default profile given a SIREN with a valid key and applies one change. It
 * then compares the QMap that Problems returns, checked against the built-in site lists, with the
 * expected "key: message" lines. A second test points XDG_CONFIG_HOME at a temporary folder, saves
 * a profile and loads it back. It checks that digit groups lose their spaces and that keys a file
 * lacks take their default values.
 */
#include "stock/advertiserprofile.h"
#include "stock/sitelists.h"
#include "userfiles/userfiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// One case: a label for SCOPED_TRACE, the change made to the profile, and the problems expected,
// listed in key order.
struct TProfileCase {
    const char *What;
    std::function<void(TAdvertiserProfile &)> Change;
    // "key: message" lines.
    QStringList Problems;
};

// A SIREN whose Luhn key is right.
const QString kSiren = QStringLiteral("443061841");

// Problems are listed in the order in which QMap yields its sorted keys, so "codepostal" comes
// before "nom" and "departement" before "region". An empty list means the changed profile must be
// fully valid.
const TProfileCase kCases[] = {
    {"a whole profile, groups of digits written with spaces and dots",
     [](TAdvertiserProfile &p) {
         p.Siren = QStringLiteral("443 061 841");
         p.Phone = QStringLiteral("03.11.22.33.44");
     },
     {}},
    {"a SIREN of eight digits",
     [](TAdvertiserProfile &p) { p.Siren = QStringLiteral("44306184"); },
     {"siren: le SIREN a neuf chiffres dont le dernier est une clé de contrôle : « 44306184 » "
      "n'en est pas un"}},
    {"a SIREN whose key is wrong",
     [](TAdvertiserProfile &p) { p.Siren = QStringLiteral("443061842"); },
     {"siren: le SIREN a neuf chiffres dont le dernier est une clé de contrôle : « 443061842 » "
      "n'en est pas un"}},
    {"e-mails without one @ with text on both sides",
     [](TAdvertiserProfile &p) { p.Email = QStringLiteral("contact@a@b"); },
     {"email: « contact@a@b » n'est pas une adresse e-mail (nom@domaine)"}},
    {"an e-mail without its name",
     [](TAdvertiserProfile &p) { p.Email = QStringLiteral("@b.fr"); },
     {"email: « @b.fr » n'est pas une adresse e-mail (nom@domaine)"}},
    {"an e-mail without its domain",
     [](TAdvertiserProfile &p) { p.Email = QStringLiteral("contact@"); },
     {"email: « contact@ » n'est pas une adresse e-mail (nom@domaine)"}},
    {"a phone number in its international form",
     [](TAdvertiserProfile &p) { p.Phone = QStringLiteral("+33311223344"); },
     {"telephone: « +33311223344 » n'est pas un numéro de téléphone : dix chiffres commençant "
      "par 0 sont attendus"}},
    {"a phone number of nine digits",
     [](TAdvertiserProfile &p) { p.Phone = QStringLiteral("03 11 22 33 4"); },
     {"telephone: « 03 11 22 33 4 » n'est pas un numéro de téléphone : dix chiffres commençant "
      "par 0 sont attendus"}},
    {"a zip code of four digits, an empty name",
     [](TAdvertiserProfile &p) {
         // A name made only of spaces counts as missing.
         p.ZipCode = QStringLiteral("5983");
         p.Name = QStringLiteral("  ");
     },
     {"codepostal: « 5983 » n'est pas un code postal : cinq chiffres sont attendus",
      "nom: le nom de la société manque"}},
    {"a department outside the region",
     [](TAdvertiserProfile &p) { p.Department = QStringLiteral("75"); },
     {"departement: « Paris » n'est pas un département de la région Nord-Pas-de-Calais"}},
    {"a region and a department that the site does not have",
     [](TAdvertiserProfile &p) {
         // With a region the site lacks, the department is judged against the whole site rather
         // than the region, and both fields are reported.
         p.Region = QStringLiteral("99");
         p.Department = QStringLiteral("Nord");
     },
     {"departement: « Nord » n'est pas un département du site",
      "region: « 99 » n'est pas une région du site"}},
};

} // namespace

TEST(AdvertiserProfileTest, SaysWhatIsWrongFieldByField)
{
    for (const TProfileCase &test : kCases) {
        SCOPED_TRACE(test.What);
        TAdvertiserProfile profile;
        // The valid SIREN goes in before the change, so only the case's change can produce a
        // problem.
        profile.Siren = kSiren;
        test.Change(profile);
        QStringList problems;
        // Builtin gives the lists compiled into the library, so the region and department checks
        // read no file.
        const QMap<QString, QString> found = profile.Problems(TSiteLists::Builtin());
        for (auto problem = found.begin(); problem != found.end(); ++problem)
            problems.append(problem.key() + QStringLiteral(": ") + problem.value());
        EXPECT_EQ(problems.join(QLatin1Char('\n')).toStdString(),
                  test.Problems.join(QLatin1Char('\n')).toStdString());
    }
}

// The profile lives in the user's configuration folder; what the file lacks
// is the program's own value, and digits are kept without their spaces.
TEST(AdvertiserProfileTest, ComesBackFromTheUsersConfigurationFolder)
{
    // The variable sends the settings to a temporary folder. It is unset at the end so later tests
    // see the usual location.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    const QString path = userfiles::SettingsPath();
    EXPECT_EQ(path, config.path() + QStringLiteral("/nvk/nvk.conf"));

    const TAdvertiserProfile defaults;
    // With no file yet, Load returns the defaults.
    EXPECT_EQ(TAdvertiserProfile::Load().Name, defaults.Name);

    TAdvertiserProfile profile;
    profile.Name = QStringLiteral("Garage Müller & Fils, « occasions »");
    profile.Siren = QStringLiteral("443 061 841");
    profile.Email = QStringLiteral("vente@muller.test");
    profile.Phone = QStringLiteral("03 20 11 22 33");
    profile.Region = QStringLiteral("12");
    profile.Department = QStringLiteral("75");
    profile.ZipCode = QStringLiteral("75011");
    QString error;
    // Save writes to the path SettingsPath gave, which is the path Load reads without being told.
    ASSERT_TRUE(profile.Save(path, &error)) << error.toStdString();

    const TAdvertiserProfile loaded = TAdvertiserProfile::Load();
    EXPECT_EQ(loaded.Name, profile.Name);
    // The SIREN and the phone come back without their spaces; the name keeps its comma, ampersand
    // and guillemets.
    EXPECT_EQ(loaded.Siren, QStringLiteral("443061841"));
    EXPECT_EQ(loaded.Email, profile.Email);
    EXPECT_EQ(loaded.Phone, QStringLiteral("0320112233"));
    EXPECT_EQ(loaded.Region, profile.Region);
    EXPECT_EQ(loaded.Department, profile.Department);
    EXPECT_EQ(loaded.ZipCode, profile.ZipCode);
    EXPECT_TRUE(loaded.Problems(TSiteLists::Builtin()).isEmpty());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A hand-written file with only the name under [profil]; the comma in the value must not split
    // it.
    file.write("[profil]\nnom=Autos du Nord, Lille\n");
    file.close();
    const TAdvertiserProfile partial = TAdvertiserProfile::Load();
    EXPECT_EQ(partial.Name, QStringLiteral("Autos du Nord, Lille"));
    EXPECT_EQ(partial.Email, defaults.Email);
    EXPECT_EQ(partial.ZipCode, defaults.ZipCode);
    qunsetenv("XDG_CONFIG_HOME");
}
