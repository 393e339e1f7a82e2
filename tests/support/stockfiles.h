#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>
#include <string>

// Files for the tests of stock/, made for real in a temporary folder.
namespace testfiles {

// The first bytes of a JPEG (JFIF) and of a PNG, padded: as much as the
// reader looks at.
QByteArray Jpeg();
QByteArray Png();

// Writes the file, making its folders.
void Write(const QString &path, const QByteArray &bytes);

// Makes a file inside the folder from a spec "name=kind": kind "jpeg",
// "png", "text", "huge" (a sparse file of 21 MiB) or "->target" (a
// symbolic link to target).
void Make(const QString &folder, const QString &spec);

// One string of a list, a line each, as a failed expectation prints it.
std::string Lines(const QStringList &list);

} // namespace testfiles

// QString as text in a failed expectation's message.
void PrintTo(const QString &text, std::ostream *stream);
