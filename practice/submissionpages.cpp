/*
 * Serves the ad submission pages of the practice site. form hands out a fresh draft number with an
 * empty form. upload and submit both go through openPosted, which checks the section and the
 * multipart body, reads the text fields and picks the draft, before they validate and answer.
 * Photos are kept in the shared DraftStore under the draft number and served back as thumbnails by
 * photo. A successful submit publishes the ad to the AdStore and then discards the draft. Every
 * reply carries a JSON event describing what happened, including the posted fields where there are
 * some.
 */
#include "practice/submissionpages.h"

#include "practice/adformpage.h"
#include "practice/imageinfo.h"
#include "practice/pagetemplate.h"
#include "practice/text.h"

#include <QCryptographicHash>
#include <QDate>
#include <QJsonArray>

#include <httplib.h>

#include <regex>

namespace practice {

namespace {

// Title of every form page: the fresh form, the form sent back after an upload, and the form
// refused by submit.
constexpr std::string_view formTitle = "Déposer une annonce";

// The type of an image, read from its first bytes: the site believes the
// file, not the name or the type the browser gave it.
std::string imageType(const std::string &bytes)
{
    // compare from position 0 never throws, and a file shorter than the magic simply compares
    // unequal, so an empty body matches no type.
    auto startsWith = [&](std::string_view magic) {
        return bytes.compare(0, magic.size(), magic) == 0;
    };
    if (startsWith("\xFF\xD8\xFF")) {
        return "image/jpeg";
    }
    if (startsWith("\x89PNG\r\n\x1A\n")) {
        return "image/png";
    }
    if (startsWith("GIF87a") || startsWith("GIF89a")) {
        return "image/gif";
    }
    // The size test is needed because compare(8, …) throws std::out_of_range when position 8 lies
    // past the end of a short file.
    if (bytes.size() >= 12 && startsWith("RIFF") && bytes.compare(8, 4, "WEBP") == 0) {
        return "image/webp";
    }
    // An empty type means none of the four formats; upload refuses such a file with 415.
    return {};
}

// The text fields of a multipart body. A name sent twice keeps its last
// value, as the site's form has no field that repeats.
std::map<std::string, std::string> textFields(const httplib::Request &request)
{
    std::map<std::string, std::string> fields;
    // httplib puts every part of a multipart body in request.files, text fields included; a part
    // without a file name is a text field, and the image part is left out even when it comes
    // without a file name.
    for (const auto &[name, part] : request.files) {
        if (part.filename.empty() && name != "image") {
            fields[name] = part.content;
        }
    }
    return fields;
}

// Gives the posted text fields as the JSON "fields" of the upload and submit events, every value
// as a string.
QJsonObject toJson(const std::map<std::string, std::string> &fields)
{
    QJsonObject out;
    for (const auto &[name, value] : fields) {
        out.insert(q(name), q(value));
    }
    return out;
}

// Keeps only the names AdFormPage::fieldNames lists, so unknown posted names never go back into
// the form; a field the request lacks stays absent rather than empty.
std::map<std::string, std::string> keptValues(const std::map<std::string, std::string> &fields)
{
    std::map<std::string, std::string> kept;
    for (const std::string &name : AdFormPage::fieldNames()) {
        if (const auto it = fields.find(name); it != fields.end()) {
            kept[name] = it->second;
        }
    }
    return kept;
}

} // namespace

// The stores are held by reference and must outlive this object; photoMaxBytes bounds one uploaded
// photo and is also shown in the form.
SubmissionPages::SubmissionPages(AdStore &ads, DraftStore &drafts, std::size_t photoMaxBytes)
    : ads_(ads), drafts_(drafts), photoMaxBytes_(photoMaxBytes)
{}

// A bad section is answered before any draft is taken, so a refused request uses up no draft
// number.
Reply SubmissionPages::form(const httplib::Request &request)
{
    bool valid = false;
    AdFormView view = newView(regionSection(request, &valid));
    if (!valid) {
        return Reply::badSection();
    }
    view.draft = drafts_.newDraft();
    return Reply::page(200, formTitle, AdFormPage::render(view),
                       QJsonObject{{"event", "view"}, {"page", "form"}, {"draft", q(view.draft)}});
}

// The three switches are atomics read here, so a setter's change shows from the next page built
// on, whichever thread serves it.
AdFormView SubmissionPages::newView(const std::string &ca) const
{
    AdFormView view;
    view.ca = ca;
    view.photoMaxBytes = photoMaxBytes_;
    view.photoUpload = photoUpload_;
    view.searchTrap = searchTrap_;
    view.foreignContent = foreignContent_;
    return view;
}

// The section is checked before the body type, so a request failing both gets the bad-section
// answer; the draft is chosen only after the fields are read, since it comes from the posted draft
// field.
std::optional<SubmissionPages::PostedForm>
SubmissionPages::openPosted(const httplib::Request &request, Reply notMultipart, Reply *refusal)
{
    bool valid = false;
    PostedForm posted{newView(regionSection(request, &valid)), {}};
    if (!valid) {
        *refusal = Reply::badSection();
        return std::nullopt;
    }
    if (!request.is_multipart_form_data()) {
        *refusal = std::move(notMultipart);
        return std::nullopt;
    }
    posted.fields = textFields(request);
    posted.view.draft = draftOf(posted.fields);
    posted.view.values = keptValues(posted.fields);
    return posted;
}

// A missing value, or one DraftStore::isDraftNumber rejects, gets a new draft, so the form carries
// on under a fresh number.
std::string SubmissionPages::draftOf(const std::map<std::string, std::string> &fields)
{
    const auto draftField = fields.find("draft");
    return draftField != fields.end() && DraftStore::isDraftNumber(draftField->second)
               ? draftField->second
               : drafts_.newDraft();
}

// Checks go in order: no file (400), over photoMaxBytes (413), not one of the four image types
// (415), draft full (409); only the first failure is reported, and the form always comes back with
// the posted values and the draft's photos.
Reply SubmissionPages::upload(const httplib::Request &request)
{
    Reply notMultipart = Reply::error(
        400, "Envoi invalide", "Une photo s'envoie avec le formulaire, en multipart/form-data.",
        "not_multipart");
    // The upload's own not-multipart refusal carries an upload event, so such a request is still
    // recorded as a refused upload.
    notMultipart.event =
        QJsonObject{{"event", "upload"}, {"accepted", false}, {"reason", "not_multipart"}};
    Reply refusal;
    std::optional<PostedForm> posted = openPosted(request, std::move(notMultipart), &refusal);
    if (!posted) {
        return refusal;
    }
    AdFormView &view = posted->view;
    const std::map<std::string, std::string> &fields = posted->fields;

    QJsonObject event{{"event", "upload"}, {"draft", q(view.draft)}, {"fields", toJson(fields)}};
    int status = 200;
    std::string reason;
    const auto filePart = request.files.find("image");
    // A form sent with no file chosen still has an image part with an empty file name and empty
    // content; that counts as no file, the same as no part at all.
    if (filePart == request.files.end() ||
        (filePart->second.filename.empty() && filePart->second.content.empty())) {
        status = 400;
        reason = "no_file";
        view.bannerText = "Aucune photo n'a été choisie.";
    } else {
        const httplib::MultipartFormData &part = filePart->second;
        // fromRawData wraps the request's bytes without copying; the array is used only for
        // hashing while part.content is alive.
        const QByteArray bytes =
            QByteArray::fromRawData(part.content.data(), qsizetype(part.content.size()));
        // contentType comes from imageType on the bytes; part.content_type, the browser's claim,
        // is only recorded in the event.
        PhotoInfo info{
            part.filename, imageType(part.content), part.content.size(),
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString()};
        event.insert("file", QJsonObject{{"name", q(info.fileName)},
                                         {"size", qint64(info.size)},
                                         {"sha256", q(info.sha256)},
                                         {"content_type", q(part.content_type)},
                                         {"image", imageInfo(part.content)}});
        // Size is checked before type, so an oversized file that is no image reports too_large.
        // Example: with a 5,000,000-byte limit, a 6,000,000-byte file answers 413 whatever it
        // holds.
        if (info.size > photoMaxBytes_) {
            status = 413;
            reason = "too_large";
            view.bannerText = "La photo « " + info.fileName + " » pèse " + formatSize(info.size) +
                              " : une photo ne doit pas dépasser " + formatSize(photoMaxBytes_) +
                              ".";
        } else if (info.contentType.empty()) {
            status = 415;
            reason = "not_image";
            view.bannerText =
                "Le fichier « " + info.fileName + " » n'est pas une image JPEG, PNG, GIF ou WebP.";
        } else if (const auto count = drafts_.add(view.draft, info, part.content)) {
            view.bannerText = "Photo « " + info.fileName + " » ajoutée.";
            event.insert("photo_count", qint64(*count));
        } else {
            status = 409;
            reason = "too_many_photos";
            view.bannerText = "Votre annonce a déjà " + std::to_string(DraftStore::maxPhotos) +
                              " photos, le maximum.";
        }
    }
    event.insert("accepted", status == 200);
    if (!reason.empty()) {
        event.insert("reason", q(reason));
    }
    // Photos are read after the add, so a successful upload shows its new thumbnail and a refused
    // one still shows those kept.
    view.bannerKind = status == 200 ? "ok" : "error";
    view.photos = drafts_.photos(view.draft);
    return Reply::page(status, formTitle, AdFormPage::render(view), event);
}

// When every field passes, publishes the ad with the draft's photos, discards the draft and
// answers a confirmation page; otherwise returns the form with status 422, the posted values and
// the kept photos.
Reply SubmissionPages::submit(const httplib::Request &request)
{
    Reply refusal;
    std::optional<PostedForm> posted =
        openPosted(request,
                   Reply::error(400, "Envoi invalide",
                                "Le formulaire s'envoie en multipart/form-data.", "not_multipart"),
                   &refusal);
    if (!posted) {
        return refusal;
    }
    AdFormView &view = posted->view;
    const std::map<std::string, std::string> &fields = posted->fields;

    // The checks a classifieds site makes before it takes an ad.
    static const std::vector<std::pair<std::string, std::regex>> rules{
        {"region", std::regex(".+")},
        {"dpt_code", std::regex(".+")},
        {"zipcode", std::regex("[0-9]{5}")},
        {"category", std::regex(".+")},
        {"company_ad", std::regex("[01]")},
        {"name", std::regex(".*\\S.*")},
        {"email", std::regex("[^@\\s]+@[^@\\s]+\\.[^@\\s]+")},
        {"phone", std::regex("0[0-9]{9}")},
        {"subject", std::regex(".*\\S.*")},
        {"body", std::regex("[\\s\\S]*\\S[\\s\\S]*")},
        {"price", std::regex("[0-9]{1,9}")}};
    // regex_match must match the whole value, and operator[] gives an empty string for a missing
    // field, which fails every rule; '.' stops at line breaks, so name and subject must be one
    // line, while body's [\s\S] lets it span lines.
    std::vector<std::string> wrong;
    for (const auto &[name, rule] : rules) {
        if (!std::regex_match(view.values[name], rule)) {
            wrong.push_back(name);
        }
    }
    // SIREN is required only for a company ad, and only its nine digits are checked here.
    if (view.values["company_ad"] == "1" &&
        !std::regex_match(view.values["SIREN"], std::regex("[0-9]{9}"))) {
        wrong.push_back("SIREN");
    }
    QJsonObject event{{"event", "submit"}, {"draft", q(view.draft)}, {"fields", toJson(fields)}};
    if (!wrong.empty()) {
        QJsonArray names;
        std::string list;
        for (const std::string &name : wrong) {
            names.append(q(name));
            // Names are joined in rule order, SIREN last: a bad zipcode and phone give "zipcode,
            // phone".
            list += (list.empty() ? "" : ", ") + name;
        }
        event.insert("accepted", false);
        event.insert("invalid", names);
        view.bannerKind = "error";
        view.bannerText = "Vérifiez ces champs : " + list + ".";
        view.photos = drafts_.photos(view.draft);
        return Reply::page(422, formTitle, AdFormPage::render(view), event);
    }

    // The city is the label of the posted department in the posted region's list; a code not in it
    // leaves city empty and the ad is still published.
    std::string city;
    for (const auto &[code, label] : AdFormPage::departements(view.values["region"])) {
        if (code == view.values["dpt_code"]) {
            city = label;
        }
    }
    const std::vector<PhotoInfo> photos = drafts_.photos(view.draft);
    QJsonArray sent;
    for (const PhotoInfo &photo : photos) {
        sent.append(QJsonObject{{"name", q(photo.fileName)},
                                {"size", qint64(photo.size)},
                                {"sha256", q(photo.sha256)}});
    }
    event.insert("photos", sent);
    // stoll cannot throw: price passed [0-9]{1,9}, so it is at most 999999999. The id is left
    // empty here; the returned Ad's id is the one used in the event and the link.
    const Ad ad = ads_.publish(Ad{{},
                                  view.values["subject"],
                                  std::stoll(view.values["price"]),
                                  city,
                                  view.values["zipcode"],
                                  QDate::currentDate().toString(Qt::ISODate).toStdString(),
                                  int(photos.size())});
    // Discarded only after publishing, so the photo count and the event's photo list describe the
    // draft as it stood.
    drafts_.discard(view.draft);
    event.insert("accepted", true);
    event.insert("ad", q(ad.id));
    // Example: 0 photos reads "aucune photo", 1 reads "1 photo", 3 reads "3 photos".
    const std::size_t n = photos.size();
    const std::string content = PageTemplate::render(
        "submitted.html",
        {{"id", ad.id},
         {"title", ad.title},
         {"photo_count",
          n == 0 ? "aucune photo" : std::to_string(n) + (n == 1 ? " photo" : " photos")},
         {"view_href", "/ai?ca=" + view.ca + "&id=" + ad.id}});
    return Reply::page(200, "Annonce enregistrée", content, event);
}

// A number is read only when it has one to three digits, so stoul cannot overflow. A number that
// is rejected, or 0, or a photo the draft does not hold, all answer 404.
Reply SubmissionPages::photo(const std::string &draft, const std::string &number)
{
    std::size_t n = 0;
    if (DraftStore::isDraftNumber(draft) && !number.empty() && number.size() <= 3 &&
        number.find_first_not_of("0123456789") == std::string::npos) {
        n = std::stoul(number);
    }
    // n of 0 stands for an unread number, so the store is never asked for photo 0.
    const auto found = n ? drafts_.photo(draft, n) : std::nullopt;
    if (!found) {
        return Reply::error(404, "Photo introuvable",
                            "Cette photo n'existe pas ou n'est plus gardée.", "no_photo");
    }
    Reply reply;
    reply.contentType = found->first.contentType;
    reply.body = found->second;
    reply.event = QJsonObject{{"event", "photo"}, {"draft", q(draft)}, {"number", qint64(n)}};
    return reply;
}

} // namespace practice
