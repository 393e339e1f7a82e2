/*
 * Tests TStockFile::Read on stock files as spreadsheets and dealer software write them. The main
 * test runs a table of cases. Each case writes its bytes and side files into a fresh temporary
 * folder and reads them under a one-second limit. It then compares the refusal, each car flattened
 * by Summary, the problems, the unknown columns and the encoding, and checks that the stock file's
 * bytes were left alone. A second test times forty cars with ten 5 MiB photos each.
 */
#include "stock/stockfile.h"
#include "tests/support/stockfiles.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>

namespace {

// Bytes as written, NULs included.
template <size_t N>
QByteArray Bytes(const char (&text)[N])
{
    // N counts the literal's closing NUL, so N - 1 bytes are taken; building from a plain char
    // pointer would stop at the first NUL inside.
    return QByteArray(text, N - 1);
}

// A header followed by count rows, R1 to Rcount, so Rows(5001) is just over the 5000-car limit and
// Rows(5000) just within it.
QByteArray Rows(int count)
{
    QByteArray bytes = "référence;titre;description\r\n";
    for (int i = 1; i <= count; ++i)
        bytes += "R" + QByteArray::number(i) + ";Clio;d\r\n";
    return bytes;
}

// A car's values in one line: its line, reference, title, description and
// category, then the values it has, photos relative to the stock's folder.
QString Summary(const TStockCar &car, const QString &folder)
{
    // Title, description and category are always shown, even when empty, so an unknown category
    // prints as "cat=" with nothing after it.
    QString summary = QStringLiteral("%1 %2|%3|%4|cat=%5")
                          .arg(car.Line)
                          .arg(car.Reference, car.Title, car.Description, car.Category);
    // Each pair is the name shown and the car's value. An empty value is left out, and values
    // appear as Read normalized them, as R4's zip code 1000 shows as cp=01000.
    const std::pair<const char *, QString> values[] = {
        {"prix", car.Price},     {"année", car.Year},     {"km", car.Mileage},
        {"carburant", car.Fuel}, {"boîte", car.Gearbox},  {"cp", car.ZipCode},
        {"région", car.Region},  {"dpt", car.Department}, {"annonce", car.AdNumber}};
    for (const auto &[name, value] : values) {
        if (!value.isEmpty())
            summary += QLatin1Char(' ') + QString::fromUtf8(name) + QLatin1Char('=') + value;
    }
    // "vendu" is added only for a sold car.
    if (car.Sold)
        summary += QStringLiteral(" vendu");
    QStringList photos;
    // Photo paths are made relative to the stock's folder, so the expected lines do not depend on
    // where the temporary folder is.
    for (const QString &photo : car.Photos)
        photos.append(QDir(folder).relativeFilePath(photo));
    if (!photos.isEmpty())
        summary += QStringLiteral(" photos=") + photos.join(QStringLiteral(", "));
    return summary;
}

// One case of the table. Designated initializers let each case set only what it checks, and each
// list left unset expects none.
struct TReadCase {
    // The label SCOPED_TRACE prints when the case fails.
    const char *What;
    // The stock file's bytes; none for a file that is not there.
    QByteArray File;
    // Files beside it, as testfiles::Make makes them.
    QStringList Files = {};
    // Empty when the file must be read; otherwise the exact reason it is refused.
    QString Refusal = {};
    QStringList Cars = {};
    // Every problem expected in the whole file, from car rows and the header alike.
    QStringList Problems = {};
    // Columns the reader did not know, each listed once.
    QStringList Unknown = {};
    // When left empty, the encoding is not checked.
    QString Encoding = {};
    // The number of cars, for files too long to list them.
    int Count = -1;
    // The file's size when it is made larger, sparse.
    qint64 Size = 0;
};

// A header of the three columns, used where a case needs no others.
const QByteArray kHead = "référence;titre;description";
// The highest year accepted is next year, so the expected messages are built from today's date
// rather than written out.
const QString kNextYear = QString::number(QDate::currentDate().year() + 1);

const TReadCase kCases[] = {
    {.What = "Excel's « CSV UTF-8 »: BOM, CRLF, ';', a price with no-break spaces and €",
     .File = Bytes("\xEF\xBB\xBF"
                   "référence;titre;description;prix\r\n"
                   "R1;Clio V;Très belle;12\xC2\xA0"
                   "990\xE2\x80\xAF€\r\n"),
     .Cars = {"2 R1|Clio V|Très belle|cat=2 prix=12990"},
     .Encoding = "UTF-8 (BOM)"},
    {.What = "Excel's « CSV » on a French Windows: Windows-1252, é, œ, € and – as single bytes",
     .File = Bytes("R\xE9"
                   "f\xE9"
                   "rence;Titre;Description\r\n"
                   "R1;Citro\xEB"
                   "n C3;Tr\xE8"
                   "s bien, c\x9C"
                   "ur \xE0 2 \x80 \x96 ok\r\n"),
     .Cars = {"2 R1|Citroën C3|Très bien, cœur à 2 € – ok|cat=2"},
     .Encoding = "Windows-1252"},
    {.What = "LibreOffice: UTF-8, ',' between quoted values holding ',', doubled quotes and ';'",
     .File = "\"référence\",\"titre\",\"description\",\"remarque; interne\",\"prix\"\n"
             "\"R1\",\"Clio, 5 portes\",\"Dite \"\"comme neuve\"\"\",\"x; y\",\"12990\"\n",
     .Cars = {"2 R1|Clio, 5 portes|Dite \"comme neuve\"|cat=2 prix=12990"},
     .Unknown = {"remarque; interne"},
     .Encoding = "UTF-8"},
    {.What = "a tab-separated export under the site's form names, values as the site's codes",
     .File = "custom_ref\tsubject\tbody\tprice\tregdate\tmileage\tfuel\tgearbox\tcategory\tzipcode"
             "\tregion\tdpt_code\tad\n"
             "R1\tClio\td\t12990\t2019\t85000\t2\t1\t5\t59830\t17\t59\t1234567\n",
     .Cars = {"2 R1|Clio|d|cat=5 prix=12990 année=2019 km=85000 carburant=2 boîte=1 cp=59830 "
              "région=17 dpt=59 annonce=1234567"}},
    {.What = "French names in any case, with accents and punctuation; values as the lists' labels",
     .File = "Réf;TITRE;Description;Prix;Mise en circulation;Kilométrage;Énergie;"
             "Boîte de vitesses;Catégorie;Code postal;Région;Département;N° annonce;Vendu\r\n"
             "R1;Clio;d;12.990;15/03/2019;85.000 km;Diesel;Manuelle;Voitures;59830;"
             "Nord-Pas-de-Calais;Nord;;oui\r\n",
     .Cars = {"2 R1|Clio|d|cat=2 prix=12990 année=2019 km=85000 carburant=2 boîte=1 cp=59830 "
              "région=17 dpt=59 vendu"}},
    {.What = "prices, years and mileages as people and spreadsheets write them",
     .File = "ref;titre;body;prix;année;km;carburant;boîte;category;cp;numéro d'annonce;vendu\n"
             "R1;a;d;12990;2019;85000;;;;;;non\n"
             "R2;a;d;12 990,00 €;15/03/2019;85 000 km;;;;;;x\n"
             "R3;a;d;12.990;03/2019;85.000;;;;;;\n"
             "R4;a;d;12990.00;2019-03-15;85000 kms;;;;1000;;0\n"
             "R5;a;d;\"12\xC2\xA0"
             "990,00\xE2\x80\xAF€\";15.03.2019 00:00;0;;;;;;Vrai\n"
             "R6;a;d;0 EUR;2019-03-15T10:00:00;001;;;;;42;faux\n",
     .Cars = {"2 R1|a|d|cat=2 prix=12990 année=2019 km=85000",
              "3 R2|a|d|cat=2 prix=12990 année=2019 km=85000 vendu",
              "4 R3|a|d|cat=2 prix=12990 année=2019 km=85000",
              "5 R4|a|d|cat=2 prix=12990 année=2019 km=85000 cp=01000",
              "6 R5|a|d|cat=2 prix=12990 année=2019 km=0 vendu",
              "7 R6|a|d|cat=2 prix=0 année=2019 km=1 annonce=42"}},
    {.What = "lists' labels in any case, with or without accents, or their codes",
     .File = "référence;titre;description;énergie;boîte;catégorie;région;département\n"
             "R1;a;d;electrique;AUTOMATIQUE;utilitaires;ile de france;paris\n"
             "R2;a;d;4;2;5;12;75\n"
             "R3;a;d;Électrique;automatique;;;9\n"
             "R4;a;d;;;;22;\n",
     .Cars = {"2 R1|a|d|cat=5 carburant=4 boîte=2 région=12 dpt=75",
              "3 R2|a|d|cat=5 carburant=4 boîte=2 région=12 dpt=75",
              "4 R3|a|d|cat=2 carburant=4 boîte=2 région=16 dpt=09", "5 R4|a|d|cat=2 région=22"}},
    {.What = "line breaks inside quotes and blank lines: a row knows the line it starts on",
     .File = "description;référence;titre\r\n\r\n\"Première\r\nligne\";R1;Clio\r\n\r\n  \r\n;;\r\n"
             "\"x\";R2;308\r\nd;R3;C3",
     .Cars = {"3 R1|Clio|Première\nligne|cat=2", "8 R2|308|x|cat=2", "9 R3|C3|d|cat=2"}},
    {.What = "each bad value is its row's problem, with its line and column and what was "
             "expected; the rows are kept",
     .File = "référence;titre;description;prix;année;kilométrage;carburant;boîte;catégorie;cp;"
             "région;département;annonce;vendu\n"
             "R1;Clio;d;douze mille;1850;beaucoup;Vapeur;Semi;Avions;5983A;Bretagne;Nord;A12;"
             "peut-être\n"
             "R2;308;d;-500;hier;-3;;;;;;99;;\n"
             "R3;C3;d;12 990,50 €;2999;12,5 km;;;;;;;;\n",
     .Cars = {"2 R1|Clio|d|cat= région=6", "3 R2|308|d|cat=2", "4 R3|C3|d|cat=2"},
     .Problems =
         {"ligne 2, prix : « douze mille » n'est pas un nombre",
          "ligne 2, année : « 1850 » : une année de 1900 à " + kNextYear + " est attendue",
          "ligne 2, kilométrage : « beaucoup » n'est pas un nombre",
          "ligne 2, carburant : « Vapeur » n'est pas dans la liste : Essence, Diesel, GPL, "
          "Électrique, Hybride, Autre",
          "ligne 2, boîte : « Semi » n'est pas dans la liste : Manuelle, Automatique",
          "ligne 2, catégorie : « Avions » n'est pas dans la liste : Voitures, Motos, Caravaning, "
          "Utilitaires, Équipement auto, Nautisme",
          "ligne 2, cp : « 5983A » n'est pas un code postal, cinq chiffres sont attendus",
          "ligne 2, département : « Nord » n'est pas un département de la région Bretagne : "
          "Côtes-d'Armor, Finistère, Ille-et-Vilaine, Morbihan",
          "ligne 2, annonce : « A12 » n'est pas un numéro d'annonce, des chiffres seuls sont "
          "attendus",
          "ligne 2, vendu : « peut-être » n'est ni oui ni non, oui ou non est attendu",
          "ligne 3, prix : « -500 » est négatif, un nombre positif est attendu",
          "ligne 3, année : « hier » n'est pas une année ni une date, 2019, 15/03/2019, 03/2019 "
          "ou 2019-03-15 est attendu",
          "ligne 3, kilométrage : « -3 » est négatif, un nombre positif est attendu",
          "ligne 3, département : « 99 » n'est pas un département connu, son numéro ou son nom "
          "est attendu",
          "ligne 4, prix : « 12 990,50 € » n'est pas un nombre entier",
          "ligne 4, année : « 2999 » : une année de 1900 à " + kNextYear + " est attendue",
          "ligne 4, kilométrage : « 12,5 km » n'est pas un nombre entier"}},
    {.What = "an empty required value and a repeated reference are problems of their rows",
     .File = kHead + "\nR1;Clio;d\n;308;d\nR2;;\nR1;C3;d\n",
     .Cars = {"2 R1|Clio|d|cat=2", "3 |308|d|cat=2", "4 R2|||cat=2", "5 R1|C3|d|cat=2"},
     .Problems = {"ligne 3, référence : vide, une valeur est attendue",
                  "ligne 4, titre : vide, une valeur est attendue",
                  "ligne 4, description : vide, une valeur est attendue",
                  "ligne 5, référence : « R1 » est déjà la référence de la ligne 2"}},
    {.What = "unknown columns are listed once; a repeated column and a row longer than the "
             "header are problems",
     .File = kHead + ";couleur;prix;price;couleur;\nR1;Clio;d;rouge;1;2;bleu;\n"
                     "R2;308;d;;;;;;en trop\n",
     .Cars = {"2 R1|Clio|d|cat=2 prix=1", "3 R2|308|d|cat=2"},
     .Problems = {"ligne 1, price : colonne en double, seule la première est lue",
                  "ligne 3 : 9 valeurs pour 8 colonnes, une valeur contient peut-être le "
                  "séparateur sans être entre guillemets"},
     .Unknown = {"couleur"}},
    {.What = "a header without required columns refuses the file, naming them",
     .File = "référence;prix\nR1;12990\n",
     .Refusal = "colonnes obligatoires manquantes : titre, description"},
    {.What = "a header without one required column",
     .File = "ref;subject;prix\nR1;Clio;12990\n",
     .Refusal = "colonne obligatoire manquante : description"},
    {.What = "a first line of values is no header",
     .File = "R1;Clio;Belle\nR2;308;d\n",
     .Refusal = "la ligne 1 n'est pas un en-tête : aucune colonne connue n'y figure (référence, "
                "titre, description…)"},
    {.What = "a header alone: no car", .File = kHead + "\r\n"},
    {.What = "without a photos column, the car's folder's images by content in name order; "
             "a file that is no photo is named",
     .File = kHead + "\nR1;Clio;d\nR2;308;d\n",
     .Files = {"photos/R1/10.jpg=jpeg", "photos/R1/2.jpg=jpeg", "photos/R1/1.PNG=png",
               "photos/R1/Photo.JPEG=jpeg", "photos/R1/notes.txt=text", "photos/R1/vue.png=jpeg"},
     .Cars = {"2 R1|Clio|d|cat=2 photos=photos/R1/1.PNG, photos/R1/2.jpg, photos/R1/10.jpg, "
              "photos/R1/Photo.JPEG, photos/R1/vue.png",
              "3 R2|308|d|cat=2"},
     .Problems = {"ligne 2, photos : « photos/R1/notes.txt » n'est pas une photo JPEG, PNG ou "
                  "HEIC"}},
    {.What = "photos named in the column with '|' or ',', odd names; an empty cell means the "
             "folder",
     .File = kHead + ";photos\nR1;Clio;d;Clio (2) é.jpg | a+b%20{c}.png|sous dossier/x,y.jpg\n"
                     "R2;308;d;a.jpg, b.jpg\nR3;C3;d;\n",
     .Files = {"Clio (2) é.jpg=jpeg", "a+b%20{c}.png=png", "sous dossier/x,y.jpg=jpeg",
               "a.jpg=jpeg", "b.jpg=png", "photos/R3/1.jpg=jpeg"},
     .Cars = {"2 R1|Clio|d|cat=2 photos=Clio (2) é.jpg, a+b%20{c}.png, sous dossier/x,y.jpg",
              "3 R2|308|d|cat=2 photos=a.jpg, b.jpg", "4 R3|C3|d|cat=2 photos=photos/R3/1.jpg"}},
    {.What = "a photo missing, not an image, over 20 MiB, not a file or outside the folder "
             "(by .., by a link) is its row's problem",
     .File = kHead + ";photos\n"
                     "R1;Clio;d;absente.jpg|texte.jpg|lourde.jpg|../dehors.jpg|lien.jpg|"
                     "bonne.jpg|dossier\n"
                     "R2;308;d;\n../..;C3;d;\n",
     .Files = {"texte.jpg=text", "lourde.jpg=huge", "lien.jpg=->../dehors.jpg", "bonne.jpg=jpeg",
               "dossier/x.jpg=jpeg", "../ailleurs/1.jpg=jpeg", "photos/R2=->../../ailleurs"},
     .Cars = {"2 R1|Clio|d|cat=2 photos=bonne.jpg", "3 R2|308|d|cat=2", "4 ../..|C3|d|cat=2"},
     .Problems = {"ligne 2, photos : « absente.jpg » est introuvable",
                  "ligne 2, photos : « texte.jpg » n'est pas une photo JPEG, PNG ou HEIC",
                  "ligne 2, photos : « lourde.jpg » pèse 21,0 Mo, 20 Mo au plus sont acceptés",
                  "ligne 2, photos : « ../dehors.jpg » est hors du dossier du fichier de stock",
                  "ligne 2, photos : « lien.jpg » est hors du dossier du fichier de stock",
                  "ligne 2, photos : « dossier » n'est pas un fichier",
                  "ligne 3, photos : « photos/R2/1.jpg » est hors du dossier du fichier de stock",
                  "ligne 4, photos : le dossier « photos/../.. » est hors du dossier du fichier "
                  "de stock"}},
    {.What = "a binary file is refused",
     .File = Bytes("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10"),
     .Refusal = "le fichier n'est pas un texte CSV : il contient des octets nuls"},
    {.What = "a file of control characters is refused",
     .File = kHead + "\n" + QByteArray(50, '\x1B'),
     .Refusal = "le fichier n'est pas un texte CSV : il contient trop de caractères de contrôle"},
    {.What = "Excel's « Texte Unicode » (UTF-16) is refused with what to do",
     .File = Bytes("\xFF\xFEr\0\xE9\0"
                   "f\0"),
     .Refusal = "le fichier est en UTF-16 (« Texte Unicode » d'Excel), enregistrez-le en "
                "« CSV UTF-8 »"},
    {.What = "a file over 10 MiB is refused by its size, unread",
     .File = kHead + "\n",
     .Refusal = "le fichier pèse 11,0 Mo, un fichier de stock en pèse 10 au plus",
     .Size = 11 * 1024 * 1024},
    {.What = "a file of more than 5000 cars is refused",
     .File = Rows(5001),
     .Refusal = "le fichier a plus de 5000 lignes de véhicules, 5000 au plus sont acceptées"},
    {.What = "a file of 5000 cars is read", .File = Rows(5000), .Count = 5000},
    {.What = "10 MiB of cars are refused within the second, unread past the limit",
     .File = kHead + "\n" + QByteArray("R;t;d\n").repeated(10 * 1024 * 1024 / 6 - 10),
     .Refusal = "le fichier a plus de 5000 lignes de véhicules, 5000 au plus sont acceptées"},
    {.What = "a line of more than 1000 values is no vehicle's",
     .File = kHead + "\n" + QByteArray("x;").repeated(5 * 1024 * 1024 - 20),
     .Refusal = "la ligne 2 a plus de 1000 valeurs, ce n'est pas une ligne de véhicule"},
    {.What = "10 MiB of blank lines are refused within the second",
     .File = QByteArray(10 * 1024 * 1024, '\n'),
     .Refusal = "le fichier est vide"},
    {.What = "10 MiB of separators are refused within the second",
     .File = QByteArray(";\r\n").repeated(10 * 1024 * 1024 / 3),
     .Refusal = "le fichier est vide"},
    {.What = "an empty file is refused", .File = "", .Refusal = "le fichier est vide"},
    {.What = "a file of blank lines and separators is refused",
     .File = "\r\n  \r\n;;;\r\n",
     .Refusal = "le fichier est vide"},
    {.What = "a file that is not there is refused",
     .File = QByteArray(),
     .Refusal = "le fichier est introuvable"},
};

QStringList Texts(const QList<TStockProblem> &problems, int line = 0)
{
    QStringList texts;
    for (const TStockProblem &problem : problems) {
        if (line == 0 || problem.Line == line)
            texts.append(problem.Text());
    }
    return texts;
}

} // namespace

TEST(StockFileTest, ReadsWhatSpreadsheetsAndDealerSoftwareWrite)
{
    // Cases run one after another, each in its own folder, so none sees another's files.
    for (const TReadCase &test : kCases) {
        SCOPED_TRACE(test.What);
        // A fresh root is made per case, and the stock sits in root/stock. root/dehors.jpg,
        // written on each pass, is then a real image just outside the stock's folder, for the
        // cases that reach out by ".." or by a link.
        QTemporaryDir root;
        const QString folder = root.path() + QStringLiteral("/stock");
        const QString path = folder + QStringLiteral("/stock.csv");
        QDir().mkpath(folder);
        testfiles::Write(root.path() + QStringLiteral("/dehors.jpg"), testfiles::Jpeg());
        // A null File writes nothing, for the missing-file case, while an empty but non-null one
        // writes an empty file.
        if (!test.File.isNull())
            testfiles::Write(path, test.File);
        // The grown part reads as zero bytes. Getting the size message rather than the one about
        // NUL bytes therefore shows that the size is checked before the content.
        if (test.Size > 0) {
            ASSERT_TRUE(QFile(path).resize(test.Size));
        }
        // Each spec is given to testfiles::Make relative to the stock's folder.
        for (const QString &spec : test.Files)
            testfiles::Make(folder, spec);

        // Every case is timed, so even the 10 MiB ones must be settled within a second.
        QElapsedTimer timer;
        timer.start();
        // Read is the only call timed, after all the files are in place.
        const TStock stock = TStockFile::Read(path);
        EXPECT_LT(timer.elapsed(), 1000);

        // Compared as std::string so that gtest can print both sides on failure.
        EXPECT_EQ(stock.Refusal.toStdString(), test.Refusal.toStdString());
        QStringList cars;
        // A car's own problems must be exactly the stock's problems for its line.
        for (const TStockCar &car : stock.Cars) {
            cars.append(Summary(car, stock.Folder));
            EXPECT_EQ(testfiles::Lines(car.Problems),
                      testfiles::Lines(Texts(stock.Problems, car.Line)));
        }
        // A case with a Count checks only how many cars were read, for the 5000-car file; the
        // other cases compare every car's summary.
        if (test.Count >= 0) {
            EXPECT_EQ(cars.size(), test.Count);
        } else {
            EXPECT_EQ(testfiles::Lines(cars), testfiles::Lines(test.Cars));
        }
        // The full list is compared too, which catches problems on lines without a car, such as a
        // repeated column in the header.
        EXPECT_EQ(testfiles::Lines(Texts(stock.Problems)), testfiles::Lines(test.Problems));
        EXPECT_EQ(testfiles::Lines(stock.UnknownColumns), testfiles::Lines(test.Unknown));
        if (!test.Encoding.isEmpty()) {
            EXPECT_EQ(stock.Encoding.toStdString(), test.Encoding.toStdString());
        }
        // Read must leave the file as it was. The check is skipped when nothing was written, and
        // for the grown file, whose bytes no longer equal File.
        if (!test.File.isNull() && test.Size == 0) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), test.File) << "the stock file was written to";
        }
    }
}

// Only a photo's size and first bytes are read: 400 photos of 5 MiB each
// cost a few milliseconds, not 2 GiB of reading.
TEST(StockFileTest, ReadsFortyCarsOfTenPhotosEachWithoutReadingThePhotos)
{
    QTemporaryDir folder;
    QByteArray bytes = "référence;titre;description;photos\r\n";
    // Each photo is a small JPEG grown to 5 MiB, so only its beginning is a real image.
    for (int car = 1; car <= 40; ++car) {
        QStringList photos;
        for (int photo = 1; photo <= 10; ++photo) {
            const QString name = QStringLiteral("photos/R%1/%2.jpg").arg(car).arg(photo);
            testfiles::Write(folder.filePath(name), testfiles::Jpeg());
            ASSERT_TRUE(QFile(folder.filePath(name)).resize(5 * 1024 * 1024));
            photos.append(name);
        }
        // Each row names its ten photos in the column, joined by '|', under photos/R<car>/.
        bytes += QStringLiteral("R%1;Clio;d;%2\r\n").arg(car).arg(photos.join('|')).toUtf8();
    }
    testfiles::Write(folder.filePath(QStringLiteral("stock.csv")), bytes);

    QElapsedTimer timer;
    timer.start();
    // Only Read is timed; making the 400 files comes before the timer starts.
    const TStock stock = TStockFile::Read(folder.filePath(QStringLiteral("stock.csv")));
    const qint64 elapsed = timer.elapsed();

    ASSERT_EQ(stock.Cars.size(), 40);
    // 5 MiB is within the 20 MiB limit and each file starts as a JPEG, so none may raise a
    // problem; on failure the problems are printed.
    EXPECT_TRUE(stock.Problems.isEmpty()) << testfiles::Lines(Texts(stock.Problems));
    EXPECT_EQ(stock.Cars.last().Photos.size(), 10);
    EXPECT_LT(elapsed, 250) << "40 cars and 400 photos read in " << elapsed << " ms";
}
