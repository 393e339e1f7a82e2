#pragma once

#include "practice/reply.h"

#include <string>

namespace practice {

// The files a browser fetches beside the pages (the style sheet, the form's
// script, the icon), under /static/.
class StaticFiles {
public:
    // The answer to GET /static/FILE: the file, or a 404 for anything that
    // is not one of the site's public files.
    static Reply serve(const std::string &path);
};

} // namespace practice
