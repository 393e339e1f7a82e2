/*
 * Turns a stock file's cell text into the values the site's form takes. Each function returns the
 * value, or an empty string (false for YesNo) with *problem set, so problem must point to a
 * string. Quoted frames the cell in each message. Grouped formats Number's digits back for
 * display.
 */
#include "stock/stockvalues.h"

#include "stock/namekey.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

namespace {

// Past nine digits a number is no price nor mileage of a used car, and its
// value no longer fits the checks below.
constexpr int kMaxDigits = 9;

bool IsSpace(QChar c)
{
    // On top of QChar::isSpace, the no-break, narrow no-break and thin spaces are skipped, since
    // French number formats may put them between thousands.
    return c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2009);
}

} // namespace

QString TStockValues::Number(const QString &cell, const QStringList &units, QString *problem)
{
    QString text;
    for (const QChar c : cell) {
        if (!IsSpace(c))
            text.append(c);
    }
    // Spaces are removed first, so "12 990 €" ends in "€". Only the first unit that ends the text
    // is chopped, whatever its case.
    for (const QString &unit : units) {
        if (text.endsWith(unit, Qt::CaseInsensitive)) {
            text.chop(unit.size());
            break;
        }
    }
    // The sign comes off before matching, so "-12 990" is refused as negative rather than as not a
    // number; "-abc" is still not a number.
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);
    // Groups of three digits after a dot are thousands; any other dot or
    // comma starts the decimals.
    static const QRegularExpression number(
        QStringLiteral(R"(^(\d{1,3}(?:\.\d{3})+|\d+)(?:[.,](\d*))?$)"));
    // Examples: "12.990" matches the thousands branch and gives 12990. "12,50" gives "12" with
    // decimals "50". "1.5" gives "1" with decimals "5".
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch()) {
        *problem = Quoted(cell) + QStringLiteral(" n'est pas un nombre");
        return {};
    }
    if (negative) {
        *problem = Quoted(cell) + QStringLiteral(" est négatif, un nombre positif est attendu");
        return {};
    }
    // Decimals made only of zeros are allowed: "12990,00" passes and "12,50" does not. A lone
    // separator with no decimals, as in "12.", also passes.
    if (match.captured(2).count(QLatin1Char('0')) != match.captured(2).size()) {
        *problem = Quoted(cell) + QStringLiteral(" n'est pas un nombre entier");
        return {};
    }
    QString digits = match.captured(1).remove(QLatin1Char('.'));
    // Leading zeros go, but one digit always remains: "007" gives "7" and "000" gives "0".
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    // The digits are counted after the leading zeros go, so "0001234" counts as four digits.
    if (digits.size() > kMaxDigits) {
        *problem = Quoted(cell) + QStringLiteral(" est trop grand");
        return {};
    }
    return digits;
}

QString TStockValues::Year(const QString &cell, QString *problem)
{
    // Day, month and year as French spreadsheets write a date; ISO's year
    // first; a time of day after the date, as a cell of date and time writes
    // it, is left aside.
    static const QRegularExpression french(QStringLiteral(
        R"(^(?:(\d{1,2})[/.-])?(\d{1,2})[/.-](\d{4})(?:\s+\d{1,2}:\d{2}(?::\d{2})?)?$)"));
    static const QRegularExpression iso(QStringLiteral(
        R"(^(\d{4})(?:-(\d{1,2})(?:-(\d{1,2}))?)?(?:[ T]\d{1,2}:\d{2}(?::\d{2})?)?$)"));
    int year = 0;
    int month = 1;
    int day = 1;
    // "15/03/2019" gives day 15 and month 3. "03/2019" has no day, which becomes 1. A bare "2019"
    // fails this pattern and falls to the ISO one, with month and day 1.
    if (const QRegularExpressionMatch match = french.match(cell); match.hasMatch()) {
        day = match.captured(1).isEmpty() ? 1 : match.captured(1).toInt();
        month = match.captured(2).toInt();
        year = match.captured(3).toInt();
    } else if (const QRegularExpressionMatch match = iso.match(cell); match.hasMatch()) {
        year = match.captured(1).toInt();
        month = match.captured(2).isEmpty() ? 1 : match.captured(2).toInt();
        day = match.captured(3).isEmpty() ? 1 : match.captured(3).toInt();
    }
    // QDate refuses a month or day out of range, so "13/2019" and "30/02/2019" are not dates. The
    // year stays 0 when neither pattern matches.
    if (year == 0 || !QDate(year, month, day).isValid()) {
        *problem = Quoted(cell) + QStringLiteral(" n'est pas une année ni une date, 2019, "
                                                 "15/03/2019, 03/2019 ou 2019-03-15 est attendu");
        return {};
    }
    // Next year is accepted; the bound follows the clock's current year.
    const int last = QDate::currentDate().year() + 1;
    if (year < 1900 || year > last) {
        *problem =
            Quoted(cell) + QStringLiteral(" : une année de 1900 à %1 est attendue").arg(last);
        return {};
    }
    return QString::number(year);
}

QString TStockValues::ZipCode(const QString &cell, QString *problem)
{
    static const QRegularExpression digits(QStringLiteral(R"(^\d{4,5}$)"));
    if (!digits.match(cell).hasMatch()) {
        *problem =
            Quoted(cell) + QStringLiteral(" n'est pas un code postal, cinq chiffres sont attendus");
        return {};
    }
    // Example: "1000" is padded to "01000"; five digits pass unchanged.
    return cell.rightJustified(5, QLatin1Char('0'));
}

QString TStockValues::Grouped(const QString &digits, const QString &unit)
{
    if (digits.isEmpty())
        return {};
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok);
    // A string that does not fit a long long comes back unchanged, without its unit.
    if (!ok)
        return digits;
    // The French locale groups the thousands, and a no-break space keeps the unit on the same line
    // as the number.
    return QLocale(QLocale::French).toString(value) + QChar(0x00A0) + unit;
}

QString TStockValues::AdNumber(const QString &cell, QString *problem)
{
    static const QRegularExpression digits(QStringLiteral(R"(^\d+$)"));
    if (!digits.match(cell).hasMatch()) {
        *problem =
            Quoted(cell) +
            QStringLiteral(" n'est pas un numéro d'annonce, des chiffres seuls sont attendus");
        return {};
    }
    return cell;
}

bool TStockValues::YesNo(const QString &cell, QString *problem)
{
    static const QStringList yes = {QStringLiteral("oui"), QStringLiteral("o"),
                                    QStringLiteral("1"),   QStringLiteral("x"),
                                    QStringLiteral("yes"), QStringLiteral("vrai")};
    static const QStringList no = {QStringLiteral("non"), QStringLiteral("n"), QStringLiteral("0"),
                                   QStringLiteral("no"), QStringLiteral("faux")};
    const QString key = NameKey(cell);
    if (yes.contains(key))
        return true;
    // A no and an unknown answer both return false; only *problem tells them apart.
    if (!no.contains(key))
        *problem = Quoted(cell) + QStringLiteral(" n'est ni oui ni non, oui ou non est attendu");
    return false;
}

QString TStockValues::Quoted(const QString &text)
{
    return QStringLiteral("« ") + text + QStringLiteral(" »");
}
