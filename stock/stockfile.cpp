/*
 * Turns a stock file into a TStock. Read stops at the first fault of the whole file and sets
 * Refusal with no cars: missing, not a file, too large, binary, empty, too many rows, a too-wide
 * line, no header, or a required column missing. Otherwise it builds a TStockFile over the stock,
 * the header's columns, the built-in site lists and the folder's photos, and ReadRow turns each
 * later row into a car. Every problem goes through Problem, which adds it to both the car and the
 * stock in the file's order; references_ is the only state carried from row to row.
 */
#include "stock/stockfile.h"

#include "stock/stockphotos.h"
#include "stock/stockvalues.h"
#include "stock/textdecoder.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

using TField = TStockColumns::TField;
using TList = TSiteLists::TList;

namespace {

QString Megabytes(qint64 bytes)
{
    // Bytes as megabytes with one decimal and a French comma: 10 485 761 bytes gives "10,0".
    return QLocale(QLocale::French).toString(double(bytes) / (1024 * 1024), 'f', 1);
}

} // namespace

TStock TStockFile::Read(const QString &path)
{
    TStock stock;
    const QFileInfo info(path);
    // canonicalFilePath is empty for a path that does not exist, so the absolute path is kept
    // then; ReadBytes refuses that case next.
    stock.Path = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    stock.Folder = QFileInfo(stock.Path).path();
    // ReadBytes sets Refusal itself; the bytes it returns are not used once the file is refused.
    const QByteArray bytes = ReadBytes(path, stock);
    if (stock.Refused())
        return stock;
    if (const QString reason = NotText(bytes); !reason.isEmpty()) {
        stock.Refusal = reason;
        return stock;
    }
    // Decode writes the name of the encoding it chose into stock.Encoding.
    const QString text = TTextDecoder::Decode(bytes, &stock.Encoding);
    // A text of only spaces and line breaks is refused the same way as zero bytes.
    if (text.trimmed().isEmpty()) {
        stock.Refusal = QStringLiteral("le fichier est vide");
        return stock;
    }
    // The table is parsed from UTF-8 whatever the file's encoding, so the separator is guessed
    // from the decoded text.
    const QByteArray utf8 = text.toUtf8();
    const char separator = TCsvTable::Separator(utf8);
    stock.Separator = QLatin1Char(separator);
    TCsvTable table;
    // The row limit counts the header as well as the kMaxCars vehicle rows.
    table.Parse(utf8, separator, 1 + kMaxCars);
    if (table.TooManyRows()) {
        stock.Refusal = QStringLiteral("le fichier a plus de %1 lignes de véhicules, "
                                       "%1 au plus sont acceptées")
                            .arg(kMaxCars);
        return stock;
    }
    if (table.WideLine() > 0) {
        stock.Refusal =
            QStringLiteral("la ligne %1 a plus de %2 valeurs, ce n'est pas une ligne de "
                           "véhicule")
                .arg(table.WideLine())
                .arg(TCsvTable::kMaxCells);
        return stock;
    }
    if (table.Rows().isEmpty()) {
        stock.Refusal = QStringLiteral("le fichier est vide");
        return stock;
    }
    const TCsvRow &header = table.Rows().first();
    const TStockColumns columns(header.Cells);
    // A first line with no known column is taken as a line of values, and the whole file is
    // refused rather than read under guessed columns.
    if (!columns.AnyKnown()) {
        stock.Refusal = QStringLiteral("la ligne %1 n'est pas un en-tête : aucune colonne connue "
                                       "n'y figure (référence, titre, description…)")
                            .arg(header.Line);
        return stock;
    }
    if (const QStringList missing = columns.MissingRequired(); !missing.isEmpty()) {
        // The message is singular or plural to match the number of missing columns.
        stock.Refusal =
            (missing.size() == 1 ? QStringLiteral("colonne obligatoire manquante : ")
                                 : QStringLiteral("colonnes obligatoires manquantes : ")) +
            missing.join(QStringLiteral(", "));
        return stock;
    }
    stock.UnknownColumns = columns.Unknown();
    // A repeated column does not refuse the file: each repetition is one problem at the header's
    // line, carried by no car.
    for (const QString &name : columns.Repeated())
        stock.Problems.append(
            {header.Line, name, QStringLiteral("colonne en double, seule la première est lue")});
    const TStockPhotos photos(stock.Folder);
    TStockFile file(stock, columns, TSiteLists::Builtin(), photos);
    // Rows from index 1, after the header; the header's width is passed so that cells beyond it
    // can be detected.
    for (qsizetype i = 1; i < table.Rows().size(); ++i)
        file.ReadRow(table.Rows()[i], int(header.Cells.size()));
    return stock;
}

TStockFile::TStockFile(TStock &stock, const TStockColumns &columns, const TSiteLists &lists,
                       const TStockPhotos &photos)
    : stock_(stock), columns_(columns), lists_(lists), photos_(photos)
{}

QByteArray TStockFile::ReadBytes(const QString &path, TStock &stock)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        stock.Refusal = QStringLiteral("le fichier est introuvable");
        return {};
    }
    // A folder, a device or a pipe: reading it could block or never end.
    if (!info.isFile()) {
        stock.Refusal = QStringLiteral("ce n'est pas un fichier");
        return {};
    }
    const QString tooLarge = QStringLiteral("le fichier pèse %1 Mo, un fichier de stock en pèse "
                                            "%2 au plus");
    // The size is checked before any read, so an oversized file is refused without being read.
    if (info.size() > kMaxBytes) {
        stock.Refusal = tooLarge.arg(Megabytes(info.size())).arg(kMaxBytes / (1024 * 1024));
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        stock.Refusal = QStringLiteral("le fichier ne peut pas être lu : ") + file.errorString();
        return {};
    }
    // The file may have grown since its size was taken.
    const QByteArray bytes = file.read(kMaxBytes + 1);
    if (bytes.size() > kMaxBytes)
        stock.Refusal = tooLarge.arg(Megabytes(bytes.size())).arg(kMaxBytes / (1024 * 1024));
    else if (bytes.isEmpty())
        stock.Refusal = QStringLiteral("le fichier est vide");
    return bytes;
}

QString TStockFile::NotText(const QByteArray &bytes)
{
    // UTF-16 byte order marks, little- and big-endian; such a text is full of zero bytes and would
    // otherwise get the null-byte message below.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QStringLiteral("le fichier est en UTF-16 (« Texte Unicode » d'Excel), "
                              "enregistrez-le en « CSV UTF-8 »");
    if (bytes.contains('\0'))
        return QStringLiteral("le fichier n'est pas un texte CSV : il contient des octets nuls");
    // A text file may hold a stray control character (a page break, an
    // end-of-file mark); a binary file holds them everywhere.
    qsizetype controls = 0;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Counts control bytes other than tab, LF and CR, plus DEL.
        controls += (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7F;
    }
    // Up to 8 always pass; beyond that, more than 1% refuses. For example, 9 in 2000 bytes passes
    // (900 < 2000), but 9 in 500 bytes is refused.
    if (controls > 8 && controls * 100 > bytes.size())
        return QStringLiteral("le fichier n'est pas un texte CSV : il contient trop de "
                              "caractères de contrôle");
    return {};
}

void TStockFile::ReadRow(const TCsvRow &row, int columnCount)
{
    TStockCar car;
    car.Line = row.Line;
    // Cells beyond the header's width are accepted when empty, as trailing separators; the first
    // non-empty one gives a single problem for the row, with no column.
    for (qsizetype i = columnCount; i < row.Cells.size(); ++i) {
        if (!row.Cells[i].isEmpty()) {
            Problem(car, QString(),
                    QStringLiteral("%1 valeurs pour %2 colonnes, une valeur contient peut-être le "
                                   "séparateur sans être entre guillemets")
                        .arg(row.Cells.size())
                        .arg(columnCount));
            break;
        }
    }
    car.Reference = Cell(row, TField::Reference);
    car.Title = Cell(row, TField::Title);
    car.Description = Cell(row, TField::Description);
    // An empty required cell is a problem, but the car is still read and kept.
    for (const TField field : {TField::Reference, TField::Title, TField::Description}) {
        if (Cell(row, field).isEmpty())
            Problem(car, field, QStringLiteral("vide, une valeur est attendue"));
    }
    if (!car.Reference.isEmpty()) {
        // value gives 0 for a reference not seen yet. The first row keeps the reference, and each
        // later row gets a problem naming that first line.
        if (const int first = references_.value(car.Reference); first > 0)
            Problem(car, TField::Reference,
                    QStringLiteral("%1 est déjà la référence de la ligne %2")
                        .arg(TStockValues::Quoted(car.Reference))
                        .arg(first));
        else
            references_.insert(car.Reference, car.Line);
    }
    // Each reader of a value sets the problem it finds.
    const auto read = [&](TField field, auto reader) {
        const QString cell = Cell(row, field);
        QString problem;
        const auto value =
            cell.isEmpty() ? decltype(reader(cell, &problem))() : reader(cell, &problem);
        if (!problem.isEmpty())
            Problem(car, field, problem);
        return value;
    };
    car.Price = read(TField::Price, [](const QString &cell, QString *problem) {
        return TStockValues::Number(
            cell, {QStringLiteral("€"), QStringLiteral("euros"), QStringLiteral("eur")}, problem);
    });
    car.Year = read(TField::Year, &TStockValues::Year);
    car.Mileage = read(TField::Mileage, [](const QString &cell, QString *problem) {
        return TStockValues::Number(cell, {QStringLiteral("kms"), QStringLiteral("km")}, problem);
    });
    car.Fuel = ListCode(TList::Fuel, TField::Fuel, Cell(row, TField::Fuel), car);
    car.Gearbox = ListCode(TList::Gearbox, TField::Gearbox, Cell(row, TField::Gearbox), car);
    const QString category = Cell(row, TField::Category);
    // Only an empty category defaults to "2"; a filled one that is not in the list gives an empty
    // code and a problem.
    car.Category = category.isEmpty() ? QStringLiteral("2")
                                      : ListCode(TList::Category, TField::Category, category, car);
    ReadLocation(row, car);
    car.AdNumber = read(TField::AdNumber, &TStockValues::AdNumber);
    car.Sold = read(TField::Sold, &TStockValues::YesNo);
    QStringList photoProblems;
    // Photos are taken from the row's cell, or from the reference's folder when the cell is empty;
    // every problem found is filed under the photos column.
    car.Photos = photos_.Photos(Cell(row, TField::Photos), car.Reference, &photoProblems);
    for (const QString &problem : std::as_const(photoProblems))
        Problem(car, TField::Photos, problem);
    stock_.Cars.append(car);
}

void TStockFile::ReadLocation(const TCsvRow &row, TStockCar &car)
{
    const QString zipCode = Cell(row, TField::ZipCode);
    if (!zipCode.isEmpty()) {
        QString problem;
        car.ZipCode = TStockValues::ZipCode(zipCode, &problem);
        if (!problem.isEmpty())
            Problem(car, TField::ZipCode, problem);
    }
    car.Region = ListCode(TList::Region, TField::Region, Cell(row, TField::Region), car);
    const QString department = Cell(row, TField::Department);
    if (department.isEmpty())
        return;
    car.Department = lists_.Code(TList::Department, department);
    const QString region = lists_.RegionOf(car.Department);
    // If the region cell holds an unknown value, no branch below applies: the department is kept
    // and the region stays empty, its problem already set by ListCode.
    if (car.Department.isEmpty()) {
        Problem(car, TField::Department,
                TStockValues::Quoted(department) +
                    QStringLiteral(" n'est pas un département connu, son numéro ou son nom est "
                                   "attendu"));
    } else if (car.Region.isEmpty() && Cell(row, TField::Region).isEmpty()) {
        // The site takes a department with its region only: a row that names
        // the department alone gets its region.
        car.Region = region;
    } else if (!car.Region.isEmpty() && region != car.Region) {
        // The row names a region that is not the department's: the region is kept, the department
        // dropped, and the message lists that region's departments.
        Problem(car, TField::Department,
                TStockValues::Quoted(department) +
                    QStringLiteral(" n'est pas un département de la région %1 : %2")
                        .arg(lists_.Label(TList::Region, car.Region),
                             lists_.DepartmentLabels(car.Region).join(QStringLiteral(", "))));
        car.Department.clear();
    }
}

QString TStockFile::Cell(const TCsvRow &row, TField field) const
{
    const int index = columns_.Index(field);
    // A row shorter than the header gives empty for its missing cells, the same as an empty cell.
    return index >= 0 && index < row.Cells.size() ? row.Cells[index] : QString();
}

QString TStockFile::ListCode(TList list, TField field, const QString &cell, TStockCar &car)
{
    if (cell.isEmpty())
        return {};
    // The lookup ignores case and accents; on failure the message lists every label of the list.
    const QString code = lists_.Code(list, cell);
    if (code.isEmpty())
        Problem(car, field,
                TStockValues::Quoted(cell) + QStringLiteral(" n'est pas dans la liste : ") +
                    lists_.Labels(list).join(QStringLiteral(", ")));
    return code;
}

void TStockFile::Problem(TStockCar &car, TField field, const QString &message)
{
    Problem(car, columns_.Name(field), message);
}

void TStockFile::Problem(TStockCar &car, const QString &column, const QString &message)
{
    // Each problem goes to the car as text and to the stock as a TStockProblem, so both keep the
    // file's order.
    const TStockProblem problem{car.Line, column, message};
    car.Problems.append(problem.Text());
    stock_.Problems.append(problem);
}
