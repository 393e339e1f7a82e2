#include "stock/csvtable.h"

#include <csv.h>

#include <array>
#include <memory>

namespace {

// libcsv skips a line that holds only spaces and tabs (those that are not
// the separator) without giving a record: such a line starts none.
bool Blank(const char *line, qsizetype length, char separator)
{
    for (qsizetype i = 0; i < length; ++i) {
        const char c = line[i];
        if ((c != ' ' && c != '\t' && c != '\r' && c != '\n') || c == separator)
            return false;
    }
    return true;
}

// The length of the physical line at `from`, its line break included: LF,
// CRLF or a lone CR.
qsizetype LineLength(const QByteArray &text, qsizetype from)
{
    qsizetype at = from;
    while (at < text.size() && text[at] != '\n' && text[at] != '\r')
        ++at;
    if (at < text.size())
        at += text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    return at - from;
}

} // namespace

char TCsvTable::Separator(const QByteArray &text)
{
    constexpr std::array<char, 3> candidates = {';', ',', '\t'};
    std::array<int, 3> counts{};
    bool quoted = false;
    bool started = false;
    for (const char c : text) {
        if (c == '"')
            quoted = !quoted;
        if (quoted)
            continue;
        if (c == '\n' || c == '\r') {
            if (started)
                break;
            continue;
        }
        if (c != ' ')
            started = true;
        for (size_t i = 0; i < candidates.size(); ++i)
            counts[i] += c == candidates[i];
    }
    size_t best = 0;
    for (size_t i = 1; i < candidates.size(); ++i) {
        if (counts[i] > counts[best])
            best = i;
    }
    return candidates[best];
}

void TCsvTable::Parse(const QByteArray &text, char separator, qsizetype maxRows)
{
    rows_.clear();
    cells_.clear();
    tooManyRows_ = false;
    wideLine_ = 0;
    rowLine_ = 0;
    csv_parser parser;
    csv_init(&parser, 0);
    const std::unique_ptr<csv_parser, decltype(&csv_free)> freed(&parser, &csv_free);
    csv_set_delim(&parser, static_cast<unsigned char>(separator));
    // Lines are fed one at a time so that a record knows the line it starts
    // on: the first line that is not blank while no record is under way.
    line_ = 0;
    for (qsizetype at = 0; at < text.size() && !tooManyRows_ && wideLine_ == 0;) {
        const qsizetype length = LineLength(text, at);
        const char *line = text.constData() + at;
        ++line_;
        if (rowLine_ == 0 && !Blank(line, length, separator))
            rowLine_ = line_;
        csv_parse(&parser, line, size_t(length), &OnField, &OnRowEnd, this);
        tooManyRows_ = rows_.size() > maxRows;
        at += length;
    }
    if (!tooManyRows_ && wideLine_ == 0)
        csv_fini(&parser, &OnField, &OnRowEnd, this);
    if (rows_.size() > maxRows) {
        tooManyRows_ = true;
        rows_.resize(maxRows);
    }
}

void TCsvTable::OnField(void *field, size_t size, void *data)
{
    auto *table = static_cast<TCsvTable *>(data);
    if (table->wideLine_ > 0)
        return;
    if (table->cells_.size() == kMaxCells) {
        table->wideLine_ = table->rowLine_;
        return;
    }
    QString value = QString::fromUtf8(static_cast<const char *>(field), qsizetype(size)).trimmed();
    value.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    value.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    table->cells_.append(value);
}

void TCsvTable::OnRowEnd(int, void *data)
{
    auto *table = static_cast<TCsvTable *>(data);
    if (table->wideLine_ > 0)
        return;
    bool empty = true;
    for (const QString &cell : std::as_const(table->cells_))
        empty = empty && cell.isEmpty();
    if (!empty)
        table->rows_.append({table->rowLine_, table->cells_});
    table->cells_.clear();
    table->rowLine_ = 0;
}
