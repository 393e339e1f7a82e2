/*
 * Builds real test files on disk: padded file headers, files described by a "name=kind" spec,
 * symbolic links and a large sparse file, plus helpers that print values in failed expectations.
 */
#include "tests/support/stockfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

namespace testfiles {

QByteArray Jpeg()
{
    // The lengths are given because the literals contain zero bytes, which would otherwise end
    // them early.
    return QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + QByteArray(500, 'j');
}

QByteArray Png()
{
    return QByteArray("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR", 16) + QByteArray(500, 'p');
}

void Write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

void Make(const QString &folder, const QString &spec)
{
    // Splits at the first '=': "a/b.jpg=jpeg" gives the name "a/b.jpg" and the kind "jpeg", and
    // the name's folders are made below folder.
    const QString name = spec.section(QLatin1Char('='), 0, 0);
    const QString kind = spec.section(QLatin1Char('='), 1);
    const QString path = folder + QLatin1Char('/') + name;
    if (kind.startsWith(QStringLiteral("->"))) {
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_EQ(::symlink(QFile::encodeName(kind.mid(2)).constData(),
                            QFile::encodeName(path).constData()),
                  0)
            << spec.toStdString();
    } else if (kind == QLatin1String("huge")) {
        Write(path, Jpeg());
        QFile file(path);
        // Growing the file past the written header leaves the rest as a hole, so 21 MiB take
        // almost no disk space.
        ASSERT_TRUE(file.resize(21 * 1024 * 1024));
    } else {
        // Any kind not matched above, "text" included, gets the same short text.
        Write(path, kind == QLatin1String("jpeg")  ? Jpeg()
                    : kind == QLatin1String("png") ? Png()
                                                   : QByteArray("pas une image\n"));
    }
}

std::string Lines(const QStringList &list)
{
    return list.join(QLatin1Char('\n')).toStdString();
}

} // namespace testfiles

void PrintTo(const QString &text, std::ostream *stream)
{
    *stream << '"' << text.toStdString() << '"';
}
