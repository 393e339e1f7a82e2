#pragma once

#include "practice/adformpage.h"
#include "practice/adstore.h"
#include "practice/draftstore.h"
#include "practice/reply.h"

#include <atomic>
#include <map>
#include <optional>
#include <string>

namespace practice {

// The pages of ad submission: the form, the photo upload that sends the
// form back with the photo added, the submission itself, and the uploaded
// photos as images for the form's thumbnails.
class SubmissionPages {
public:
    SubmissionPages(AdStore &ads, DraftStore &drafts, std::size_t photoMaxBytes);

    Reply form(const httplib::Request &request);                      // GET  /ai/form/0
    Reply upload(const httplib::Request &request);                    // POST /ai/photo
    Reply submit(const httplib::Request &request);                    // POST /ai/form/1
    Reply photo(const std::string &draft, const std::string &number); // GET /ai/photos/D/N

    // How the form pages served from now on send photos.
    void setPhotoUpload(PhotoUpload upload) { photoUpload_ = upload; }
    // Whether they carry the search box that steals keys (AdFormView).
    void setSearchTrap(bool trap) { searchTrap_ = trap; }
    // Whether they pull from and go to other hosts (AdFormView).
    void setForeignContent(bool foreign) { foreignContent_ = foreign; }

private:
    // A form posted to the site: its text fields, and the view of the form
    // they fill in.
    struct PostedForm {
        AdFormView view;
        std::map<std::string, std::string> fields;
    };

    // A view of the form in that section, as the pages served now show it.
    AdFormView newView(const std::string &ca) const;
    // The form a request posts; none, with the refusal to answer, when the
    // address names no section or the body is not multipart/form-data
    // (answered with notMultipart).
    std::optional<PostedForm> openPosted(const httplib::Request &request, Reply notMultipart,
                                         Reply *refusal);
    // The draft the posted form names, or a new one when it names none we
    // could have given.
    std::string draftOf(const std::map<std::string, std::string> &fields);

    AdStore &ads_;
    DraftStore &drafts_;
    std::size_t photoMaxBytes_;
    std::atomic<PhotoUpload> photoUpload_ = PhotoUpload::Form;
    std::atomic<bool> searchTrap_ = false;
    std::atomic<bool> foreignContent_ = false;
};

} // namespace practice
