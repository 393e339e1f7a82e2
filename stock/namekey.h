#pragma once

#include <QString>

// The key under which a column name or a list's label is looked up: without
// accents, case, spaces or punctuation, so that "Boîte de vitesses",
// "boite_de_vitesses" and "BOITE DE VITESSES" are one name. Decomposed (NFD)
// first, so that an accented letter loses its accent and keeps its letter.
QString NameKey(const QString &name);
