#include "stock/textdecoder.h"

#include <QStringDecoder>

#include <array>

namespace {

// Windows-1252 differs from Latin-1 in 0x80..0x9F only. The five bytes it
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stay the C1 control they
// are in Latin-1, as Windows itself converts them.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

QString TTextDecoder::Decode(const QByteArray &bytes, QString *encoding)
{
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArray body = bom ? bytes.mid(3) : bytes;
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8(body);
    if (!utf8.hasError()) {
        *encoding = bom ? kUtf8Bom : kUtf8;
        return text;
    }
    *encoding = kWindows1252;
    return FromWindows1252(bytes);
}

QString TTextDecoder::FromWindows1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text[i] = byte >= 0x80 && byte < 0xA0 ? QChar(kHighControls[byte - 0x80]) : QChar(byte);
    }
    return text;
}
