#pragma once

#include <QString>

// French agreement with a count: the singular for none and one, the plural
// from two on.
inline QString Plural(qsizetype Count, const QString &Singular, const QString &PluralForm)
{
    return Count > 1 ? PluralForm : Singular;
}

// The "s" of a regular plural, or nothing.
inline QString PluralS(qsizetype Count)
{
    return Plural(Count, QString(), QStringLiteral("s"));
}
