#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace practice {

// The site's texts are UTF-8 std::strings; Qt's JSON takes QStrings.
QString q(const std::string &text);

// Lower case for the ASCII letters, which host names and the brand and
// model names of searches are written in.
std::string lower(std::string_view text);

} // namespace practice
