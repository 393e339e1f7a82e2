/*
 * Builds the site's answers and the helpers its pages share. Error pages render the error template
 * into the common layout and tag the record with an "error" event and its reason. The request
 * helpers read and check the "ca" parameter. The formatters render prices and file sizes as the
 * site shows them.
 */
#include "practice/reply.h"

#include "practice/pagetemplate.h"

#include <httplib.h>

#include <regex>

namespace practice {

Reply Reply::page(int status, std::string_view title, const std::string &content, QJsonObject event)
{
    Reply reply;
    reply.status = status;
    reply.body = PageTemplate::layout(title, content);
    reply.event = std::move(event);
    return reply;
}

Reply Reply::error(int status, std::string_view heading, std::string_view message,
                   std::string_view reason)
{
    const std::string content =
        PageTemplate::render("error.html", {{"heading", std::string(heading)},
                                            {"message", std::string(message)},
                                            {"status", std::to_string(status)}});
    return page(
        status, heading, content,
        QJsonObject{{"event", "error"},
                    {"reason", QString::fromUtf8(reason.data(), qsizetype(reason.size()))}});
}

Reply Reply::badSection()
{
    return error(400, "Adresse invalide",
                 "Le paramètre « ca » de l'adresse ne désigne aucune rubrique du site.",
                 "bad_section");
}

std::string regionSection(const httplib::Request &request, bool *valid)
{
    // This means one or two digits, an underscore, then one lower-case letter. Regex_match needs
    // the whole value to fit, so "17_s" passes while "17_sx" and "17_S" fail.
    static const std::regex shape("[0-9]{1,2}_[a-z]");
    *valid = true;
    if (!request.has_param("ca")) {
        return "17_s";
    }
    std::string ca = request.get_param_value("ca");
    if (!std::regex_match(ca, shape)) {
        *valid = false;
        return {};
    }
    return ca;
}

std::string param(const httplib::Request &request, const char *name)
{
    return request.get_param_value(name);
}

std::string formatPrice(long long euros)
{
    // French typography groups thousands with a narrow no-break space.
    std::string digits = std::to_string(euros < 0 ? -euros : euros);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A narrow space goes before each digit that has a multiple of three digits from it to the
        // end. For 12500, index 2 has three left, giving "12 500".
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            grouped += "\u202f";
        }
        grouped += digits[i];
    }
    return (euros < 0 ? "-" : "") + grouped + "\u00a0€";
}

std::string formatSize(std::size_t bytes)
{
    // Below one mebibyte, sizes round up to whole kibibytes: 1 byte shows as "1 Ko", 1025 bytes as
    // "2 Ko".
    if (bytes < 1024 * 1024) {
        return std::to_string((bytes + 1023) / 1024) + "\u00a0Ko";
    }
    // This rounds to the nearest tenth of a mebibyte. For 1468006 bytes, (14680060 + 524288) /
    // 1048576 = 14 tenths, shown as "1,4 Mo".
    const std::size_t tenths = (bytes * 10 + 512 * 1024) / (1024 * 1024);
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + "\u00a0Mo";
}

} // namespace practice
