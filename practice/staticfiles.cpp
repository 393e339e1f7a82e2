/*
 * Serves the site's public browser files from the page-template resources. Serve strips the
 * /static/ prefix and answers 404 for anything that is not a flat .css, .js or .svg name the
 * resources hold. Otherwise it returns the resource with a content type chosen from its ending and
 * an "asset" event for the record.
 */
#include "practice/staticfiles.h"

#include "practice/pagetemplate.h"

#include <utility>
#include <vector>

namespace practice {

namespace {

std::string mimeType(const std::string &file)
{
    static const std::vector<std::pair<std::string, std::string>> types{
        {".css", "text/css; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".json", "application/json"},
        {".html", "text/html; charset=utf-8"}};
    // The first matching ending wins. Other names fall back to octet-stream, though serve only
    // lets .css, .js and .svg through.
    for (const auto &[ending, type] : types) {
        if (file.ends_with(ending)) {
            return type;
        }
    }
    return "application/octet-stream";
}

} // namespace

Reply StaticFiles::serve(const std::string &path)
{
    // The path must start with "/static/". A path shorter than that prefix makes substr throw
    // std::out_of_range.
    const std::string file = path.substr(std::string_view("/static/").size());
    // Only the browser's own files are public; the site's page fragments and
    // data stay inside.
    const bool isPublic = file.ends_with(".css") || file.ends_with(".js") || file.ends_with(".svg");
    // Refusing any slash keeps requests at the top level of the resources, so "a/b.css" or
    // "../x.css" never reaches resource.
    if (!isPublic || file.find('/') != std::string::npos || !PageTemplate::hasResource(file)) {
        return Reply::error(404, "Fichier introuvable", "Ce fichier n'existe pas sur le site.",
                            "not_found");
    }
    Reply reply;
    reply.contentType = mimeType(file);
    reply.body = PageTemplate::resource(file).toStdString();
    reply.event = QJsonObject{{"event", "asset"}};
    return reply;
}

} // namespace practice
