/*
 * Builds a lookup key: after NFD, only letters and digits are kept, each case folded.
 */
#include "stock/namekey.h"

QString NameKey(const QString &name)
{
    const QString decomposed = name.normalized(QString::NormalizationForm_D);
    QString key;
    key.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.isLetterOrNumber())
            key.append(c.toCaseFolded());
    }
    return key;
}
