/*
 * Converts the site's UTF-8 std::strings for Qt's JSON, and lowercases ASCII letters only, leaving
 * every byte above 127 as it is.
 */
#include "practice/text.h"

#include <algorithm>

namespace practice {

QString q(const std::string &text)
{
    return QString::fromStdString(text);
}

std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

} // namespace practice
