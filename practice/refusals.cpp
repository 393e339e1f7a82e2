#include "practice/refusals.h"

#include "practice/practicesite.h"

#include <httplib.h>

#include <string>

namespace practice {

Reply Refusals::ofTarget(const httplib::Request &request, const RequestTarget &target)
{
    if (target.kind == RequestTarget::Kind::Foreign) {
        return Reply::error(
            502, "Hôte non servi",
            "Ce site d'entraînement ne sert que " + std::string(PracticeSite::host) +
                " en HTTP ; il ne relaie pas les requêtes vers « " + target.host + " ».",
            "foreign_host");
    }
    if (target.kind == RequestTarget::Kind::Invalid) {
        return Reply::error(400, "Requête mal formée", "L'adresse de la requête est illisible.",
                            "bad_target");
    }
    return Reply::error(405, "Méthode non acceptée",
                        "Le site ne répond pas à la méthode « " + request.method + " ».",
                        "bad_method");
}

Reply Refusals::ofBody(const httplib::Request &request, const RequestTarget &target,
                       std::size_t maxBytes)
{
    if (target.kind != RequestTarget::Kind::Site) {
        return ofTarget(request, target);
    }
    // A page of another site, open in the user's everyday browser, could
    // post to the site's loopback address: only the site's own name takes
    // what changes its state.
    if (request.method == "POST" && target.host != PracticeSite::host) {
        return Reply::error(403, "Envoi refusé",
                            "Le site ne prend d'envoi que pour " + std::string(PracticeSite::host) +
                                ".",
                            "foreign_post");
    }
    // The body's size must be known before it is read, and what is read is
    // what is kept: no chunks of unknown total, no compressed body.
    const std::string length = request.get_header_value("Content-Length");
    if (request.has_header("Transfer-Encoding") || !request.has_header("Content-Length")) {
        return Reply::error(411, "Longueur requise",
                            "Un envoi doit annoncer sa taille (Content-Length).",
                            "length_required");
    }
    if (length.empty() || length.size() > 18 ||
        length.find_first_not_of("0123456789") != std::string::npos) {
        return Reply::error(400, "Requête mal formée",
                            "La taille annoncée de l'envoi est illisible.", "bad_request");
    }
    if (std::stoull(length) > maxBytes) {
        return Reply::error(413, "Envoi trop volumineux",
                            "La requête dépasse " + formatSize(maxBytes) +
                                ", la taille maximale que le site accepte.",
                            "request_too_large");
    }
    const std::string encoding = request.get_header_value("Content-Encoding");
    if (request.has_header("Content-Encoding") && encoding != "identity") {
        return Reply::error(415, "Envoi compressé refusé",
                            "Le site ne prend pas d'envoi compressé (" + encoding + ").",
                            "encoded_body");
    }
    return {};
}

} // namespace practice
