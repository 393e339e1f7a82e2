#pragma once

#include <QByteArray>
#include <QString>

// The text of a file written by a spreadsheet or a dealer's software: UTF-8,
// with or without the BOM that Excel's « CSV UTF-8 » puts first, or else
// Windows-1252, which Excel's plain « CSV » writes on a French Windows.
class TTextDecoder {
public:
    // The encoding's name as TStock::Encoding gives it.
    static inline const QString kUtf8 = QStringLiteral("UTF-8");
    static inline const QString kUtf8Bom = QStringLiteral("UTF-8 (BOM)");
    static inline const QString kWindows1252 = QStringLiteral("Windows-1252");

    // The text without its BOM; *encoding names what it was read as. Bytes
    // that are not valid UTF-8 make the whole file Windows-1252: a file is
    // written by one program in one encoding.
    static QString Decode(const QByteArray &bytes, QString *encoding);

    static QString FromWindows1252(const QByteArray &bytes);
};
