// The practice site's two workflows over HTTP: a photo upload that sends
// the form back as it was, and the deletion of an ad through its continue
// and password pages; plus the submission of a finished ad.

#include "practice/draftstore.h"
#include "tests/support/sitefixture.h"

#include <QCryptographicHash>
#include <QJsonArray>

namespace practice::test {
namespace {

// Builds the multipart body that the form posts to the photo address. The draft number comes first
// and ties the upload to the form fetched earlier, then every field from adFields(), then the file
// part. Passing an empty name and empty bytes yields a body with an empty file part, which the
// submission test also reuses as a complete form.
httplib::MultipartFormDataItems uploadBody(const std::string &draft, const std::string &fileName,
                                           const std::string &bytes)
{
    httplib::MultipartFormDataItems items{{"draft", draft, "", ""}};
    for (const auto &[name, value] : adFields()) {
        items.push_back({name, value, "", ""});
    }
    // Every file part is declared as image/jpeg whatever its bytes, so a refusal of non-image
    // content can only come from what the site finds in the bytes, not from the declared type or
    // the file name.
    items.push_back({"image", bytes, fileName, "image/jpeg"});
    return items;
}

// Hex digest, lowercase as QByteArray::toHex produces it, compared against the "sha256" the site
// records for each accepted file.
std::string sha256(const std::string &bytes)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

bool contains(const std::string &page, const std::string &text)
{
    return page.find(text) != std::string::npos;
}

// Parameterised by route, so each test runs once through the proxy form of request and once
// directly.
class PhotoUpload : public ::testing::TestWithParam<Route> {};

TEST_P(PhotoUpload, AnswersWithTheFormKeptAndEveryPhotoSoFar)
{
    SiteFixture fixture;
    auto client = fixture.client(GetParam());
    // The form page hands out the draft number; every later upload must echo it back.
    const auto form = client->Get("/ai/form/0?ca=17_s");
    ASSERT_TRUE(form);
    const std::string draft = draftOf(form->body);
    ASSERT_FALSE(draft.empty());

    std::string page;
    // Three uploads into the same draft, so the count grows 1, 2, 3 and the record's photo_count
    // must equal the loop number each time.
    for (int number = 1; number <= 3; ++number) {
        const std::string fileName = "V1269038-0" + std::to_string(number) + ".jpg";
        const std::string bytes = photoBytes(number);
        // Only the latest answer is kept in page, so the checks after the loop see the page as it
        // stands after the third photo.
        const auto upload = client->Post("/ai/photo?ca=17_s", uploadBody(draft, fileName, bytes));
        ASSERT_TRUE(upload);
        ASSERT_EQ(upload->status, 200) << "photo " << number;
        page = upload->body;
        // The draft number survives the round trip, so a browser that keeps posting the returned
        // form keeps adding to the same draft.
        EXPECT_EQ(draftOf(page), draft);

        const QJsonObject record = fixture.lastRecord();
        EXPECT_EQ(record.value("event").toString(), "upload");
        EXPECT_TRUE(record.value("accepted").toBool());
        // The record keeps the draft, the file's name, size and digest, and every form field, so
        // the log alone can show that the site received the upload unaltered.
        EXPECT_EQ(record.value("draft").toString().toStdString(), draft);
        EXPECT_EQ(record.value("photo_count").toInt(), number);
        const QJsonObject file = record.value("file").toObject();
        EXPECT_EQ(file.value("name").toString().toStdString(), fileName);
        EXPECT_EQ(file.value("size").toInteger(), qint64(bytes.size()));
        EXPECT_EQ(file.value("sha256").toString().toStdString(), sha256(bytes));
        const QJsonObject fields = record.value("fields").toObject();
        // Each field sent with the photo must appear in the record with the same value, keyed by
        // its form name.
        for (const auto &[name, value] : adFields()) {
            EXPECT_EQ(fields.value(QString::fromStdString(name)).toString().toStdString(), value)
                << name;
        }
    }

    // The form comes back as it was sent, with a new, empty file field.
    EXPECT_TRUE(contains(page, "<form id=\"ad-form\""));
    // The selects come back with the sent values marked selected rather than reset to their
    // defaults.
    EXPECT_TRUE(contains(page, "<option value=\"17\" selected>Nord-Pas-de-Calais"));
    EXPECT_TRUE(contains(page, "<option value=\"59\" selected>59 – Nord"));
    EXPECT_TRUE(contains(page, "<option value=\"2\" selected>Voitures"));
    EXPECT_TRUE(contains(page, "<option value=\"2\" selected>Diesel"));
    EXPECT_TRUE(contains(page, "<option value=\"2\" selected>Automatique"));
    EXPECT_TRUE(contains(page, "name=\"company_ad\" value=\"1\" checked"));
    EXPECT_TRUE(contains(page, "<p id=\"siren-row\"><label"));
    EXPECT_TRUE(contains(page, "value=\"Tessaro Groupe\""));
    // Quotes in sent text come back escaped as &#39; in both the input value and the textarea
    // body.
    EXPECT_TRUE(contains(page, "value=\"Essai d&#39;Annonce\""));
    EXPECT_TRUE(contains(page, ">corps de l&#39;annonce</textarea>"));
    EXPECT_TRUE(contains(page, "<input type=\"file\" name=\"image\" id=\"image\""));
    // After three uploads the page counts all photos of the draft, not just the last one.
    EXPECT_TRUE(contains(page, "3 photos envoyées"));

    // Each thumbnail is the uploaded photo itself, served by the site.
    for (int number = 1; number <= 3; ++number) {
        // Thumbnail addresses are the draft number followed by a 1-based photo number in upload
        // order.
        const std::string src = "/ai/photos/" + draft + "/" + std::to_string(number);
        EXPECT_TRUE(contains(page, "<img class=\"thumb\" src=\"" + src + "\""));
        const auto image = client->Get(src);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->status, 200);
        EXPECT_EQ(image->get_header_value("Content-Type"), "image/jpeg");
        // The served bytes must equal the uploaded bytes exactly, so the site stores the file
        // without re-encoding it.
        EXPECT_EQ(image->body, photoBytes(number));
    }
    // Fetching a thumbnail is itself recorded, under its own event name.
    EXPECT_EQ(fixture.lastRecord().value("event").toString(), "photo");
}

TEST_P(PhotoUpload, AFreshFormStartsAFreshDraft)
{
    SiteFixture fixture;
    auto client = fixture.client(GetParam());
    // Two GETs of the same form address must yield two distinct drafts.
    const auto first = client->Get("/ai/form/0?ca=17_s");
    const auto second = client->Get("/ai/form/0?ca=17_s");
    ASSERT_TRUE(first && second);
    ASSERT_NE(draftOf(first->body), draftOf(second->body));
    // A photo goes into the first draft only; the upload into the second draft must not see it.
    ASSERT_TRUE(client->Post("/ai/photo?ca=17_s",
                             uploadBody(draftOf(first->body), "a.jpg", photoBytes(1))));
    const auto upload = client->Post("/ai/photo?ca=17_s",
                                     uploadBody(draftOf(second->body), "b.jpg", photoBytes(2)));
    ASSERT_TRUE(upload);
    // The second draft counts only its own photo, and the first draft's file name does not leak
    // into its page.
    EXPECT_TRUE(contains(upload->body, "1 photo envoyée"));
    EXPECT_FALSE(contains(upload->body, "a.jpg"));
}

// routeName gives each instance a readable suffix for its route.
INSTANTIATE_TEST_SUITE_P(Routes, PhotoUpload, ::testing::Values(Route::Proxy, Route::Direct),
                         routeName);

// One refused upload: a name for the test, a body builder that receives the real draft number, the
// expected status, the record's "reason" and a text the answer page must contain.
struct RefusedUpload {
    const char *name;
    std::function<httplib::MultipartFormDataItems(const std::string &draft)> body;
    int status;
    const char *reason;
    const char *message;
};

// Read from a default-built Options so the oversized case follows whatever the site's default
// limit is.
const std::size_t photoLimit = PracticeSite::Options().photoMaxBytes;

const std::vector<RefusedUpload> refusedUploads{
    {"PhotoOverTheSizeLimit",
     [](const std::string &draft) {
         // A real photo followed by photoLimit zero bytes, so the file is larger than the limit by
         // the photo's own size.
         return uploadBody(draft, "big.jpg", photoBytes(1) + std::string(photoLimit, '\0'));
     },
     413, "too_large", "ne doit pas dépasser 5,0\u00a0Mo"},
    {"FileThatIsNotAnImage",
     [](const std::string &draft) {
         // Plain text with a .jpg name and a JPEG type, so only the content tells the site it is
         // not an image.
         return uploadBody(draft, "notes.jpg", "Ceci n'est pas une photo.");
     },
     415, "not_image", "n&#39;est pas une image"},
    {"NoFileChosen", [](const std::string &draft) { return uploadBody(draft, "", ""); }, 400,
     "no_file", "Aucune photo"},
};

// gtest prints parameters through PrintTo; printing only the name keeps failure messages short,
// since the struct also holds a std::function.
void PrintTo(const RefusedUpload &refused, std::ostream *out)
{
    *out << refused.name;
}

// Run through the proxy only; the route-specific behaviour is covered by the other suites.
class RefusedUploads : public ::testing::TestWithParam<RefusedUpload> {};

TEST_P(RefusedUploads, FormComesBackWithTheReasonAndNoPhoto)
{
    const RefusedUpload &refused = GetParam();
    SiteFixture fixture;
    auto client = fixture.client(Route::Proxy);
    const auto form = client->Get("/ai/form/0?ca=17_s");
    ASSERT_TRUE(form);
    // The body builder gets the draft from the form just fetched, so a refusal cannot be blamed on
    // an unknown draft.
    const auto upload = client->Post("/ai/photo?ca=17_s", refused.body(draftOf(form->body)));
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->status, refused.status);
    EXPECT_TRUE(contains(upload->body, refused.message)) << refused.message;
    // Even a refused upload sends the form back filled in and shows no thumbnails.
    EXPECT_TRUE(contains(upload->body, "value=\"Tessaro Groupe\""));
    EXPECT_FALSE(contains(upload->body, "class=\"thumb\""));

    const QJsonObject record = fixture.lastRecord();
    EXPECT_EQ(record.value("event").toString(), "upload");
    EXPECT_FALSE(record.value("accepted").toBool());
    EXPECT_EQ(record.value("reason").toString(), refused.reason);
    EXPECT_EQ(record.value("status").toInt(), refused.status);
    // The record keeps the submitted fields on refusal as well, so a refused upload still shows
    // what the user had typed.
    EXPECT_EQ(record.value("fields").toObject().value("SIREN").toString(), "730214658");

    // The site keeps serving after the refusal.
    const auto after = client->Get("/ai/form/0?ca=17_s");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);
}

INSTANTIATE_TEST_SUITE_P(Uploads, RefusedUploads, ::testing::ValuesIn(refusedUploads),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(RefusedUploadsBeyondTheForm, DraftHoldsTenPhotosAtMost)
{
    SiteFixture fixture;
    auto client = fixture.client(Route::Direct);
    const std::string draft = draftOf(client->Get("/ai/form/0?ca=17_s")->body);
    // Ten uploads fill the draft; the loop stops the test at the first one that is not accepted.
    for (std::size_t i = 0; i < 10u; ++i) {
        const auto upload =
            client->Post("/ai/photo?ca=17_s", uploadBody(draft, "p.jpg", photoBytes(1)));
        ASSERT_TRUE(upload);
        ASSERT_EQ(upload->status, 200);
    }
    // The eleventh is refused with 409, and the page still shows the ten photos already held.
    const auto over = client->Post("/ai/photo?ca=17_s", uploadBody(draft, "p.jpg", photoBytes(1)));
    ASSERT_TRUE(over);
    EXPECT_EQ(over->status, 409);
    EXPECT_EQ(fixture.lastRecord().value("reason").toString(), "too_many_photos");
    EXPECT_TRUE(contains(over->body, "10 photos envoyées"));
}

TEST(RefusedUploadsBeyondTheForm, BodyOverTheRequestLimitIsNotRead)
{
    SiteFixture fixture;
    auto client = fixture.client(Route::Proxy);
    // The file alone exceeds requestMaxBytes by one byte, so the whole multipart body surely
    // exceeds it too; the draft is left empty because the body is never read.
    const std::string huge(PracticeSite::Options().requestMaxBytes + 1, 'x');
    // The site answers on the headers and closes the connection: the client
    // may still be sending the body it will never read, and then sees no
    // answer at all.
    const auto upload = client->Post("/ai/photo?ca=17_s", uploadBody("", "huge.jpg", huge));
    // The status is checked only when an answer arrived, since the comment above allows for none.
    if (upload) {
        EXPECT_EQ(upload->status, 413);
    }
    // The site records the refusal whether or not the client saw the answer.
    EXPECT_EQ(fixture.lastRecord().value("reason").toString(), "request_too_large");
    // A new request afterwards shows the server still accepts connections after closing the old
    // one.
    const auto after = client->Get("/");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);
}

// Drafts no one submits hold their photos until they are among the oldest:
// past 64 drafts, or past 64 MiB of photos in all, the oldest go first.
TEST(RefusedUploadsBeyondTheForm, DraftsAreBoundedInNumberAndBytes)
{
    // Uses the draft store directly, without HTTP, to reach its limits quickly.
    DraftStore drafts;
    std::vector<std::string> numbers;
    for (int i = 0; i < 40; ++i) {
        numbers.push_back(drafts.newDraft());
        // Each of the 40 drafts gets one 2 MiB photo, 80 MiB in all.
        ASSERT_TRUE(drafts.add(numbers.back(), PhotoInfo{}, std::string(2 * 1024 * 1024, 'p')));
    }
    // 32 photos of 2 MiB fill the 64 MiB: the 8 oldest drafts have gone.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(drafts.photo(numbers[i], 1).has_value(), i >= 8) << i;
    // A hundred more drafts with one-byte photos: their bytes are negligible, so the number of
    // drafts now drives the evictions.
    for (int i = 0; i < 100; ++i) {
        numbers.push_back(drafts.newDraft());
        ASSERT_TRUE(drafts.add(numbers.back(), PhotoInfo{}, "p"));
    }
    int kept = 0;
    for (const std::string &number : numbers)
        kept += drafts.photo(number, 1).has_value();
    // After 140 drafts only maxDrafts of them still have a photo, which needs 140 to exceed
    // maxDrafts.
    EXPECT_EQ(kept, int(DraftStore::maxDrafts));
    // The newest draft is always among those kept, since eviction takes the oldest first.
    EXPECT_TRUE(drafts.photo(numbers.back(), 1).has_value());
}

TEST(RefusedUploadsBeyondTheForm, UrlEncodedBodyIsNotAnUpload)
{
    SiteFixture fixture;
    // A form body that is not multipart reaches the photo address and is refused before any field
    // is read.
    const auto upload =
        fixture.client(Route::Direct)
            ->Post("/ai/photo?ca=17_s", "region=17", "application/x-www-form-urlencoded");
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->status, 400);
    EXPECT_EQ(fixture.lastRecord().value("reason").toString(), "not_multipart");
}

// One pass through the three deletion pages, answering the password page
// with the given password; returns the final page.
httplib::Result deleteAd(httplib::Client &client, const std::string &id,
                         const std::string &password)
{
    // Each step returns early when it fails or answers other than 200, so the caller gets the page
    // of the step that stopped the pass.
    auto first = client.Get("/ai?ca=17_s&id=" + id + "&cmd=delete");
    if (!first || first->status != 200) {
        return first;
    }
    // The confirm step posts the id, the step name and the continue button, as the first page's
    // form would.
    auto second =
        client.Post("/ai?ca=17_s&cmd=delete",
                    httplib::Params{{"id", id}, {"step", "confirm"}, {"continue", "Continuer"}});
    if (!second || second->status != 200) {
        return second;
    }
    // The last step carries the password; its answer is the outcome of the deletion.
    return client.Post("/ai?ca=17_s&cmd=delete", httplib::Params{{"id", id},
                                                                 {"step", "password"},
                                                                 {"passwd", password},
                                                                 {"continue", "Continuer"}});
}

class Deletion : public ::testing::TestWithParam<Route> {};

TEST_P(Deletion, WrongPasswordKeepsTheAdRightPasswordDeletesIt)
{
    SiteFixture fixture;
    auto client = fixture.client(GetParam());

    // A wrong password answers 403 and offers the password field again.
    const auto wrong = deleteAd(*client, "128400201", "mvtors5815");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 403);
    EXPECT_TRUE(contains(wrong->body, "Mot de passe incorrect"));
    EXPECT_TRUE(contains(wrong->body, "type=\"password\" name=\"passwd\""));
    // The ad is still listed after the failed attempt.
    EXPECT_TRUE(contains(client->Get("/annonces")->body, "128400201"));

    const auto right = deleteAd(*client, "128400201", "mvtors5814");
    ASSERT_TRUE(right);
    EXPECT_EQ(right->status, 200);
    EXPECT_TRUE(contains(right->body, "a bien été supprimée"));
    // The success page offers no form, so nothing can be posted again from it.
    EXPECT_FALSE(contains(right->body, "<form"));
    EXPECT_FALSE(contains(client->Get("/annonces")->body, "128400201"));

    // Once deleted, the ad's first deletion page is 404 and has no form.
    const auto again = client->Get("/ai?ca=17_s&id=128400201&cmd=delete");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 404);
    EXPECT_FALSE(contains(again->body, "<form"));

    // The records tell the story: two passes, the list views between them.
    std::vector<std::string> story;
    // Each record becomes one line: the event, then the page for views, then the password outcome
    // and deletion result when present.
    for (const QJsonObject &record : fixture.site().records()) {
        std::string line = record.value("event").toString().toStdString();
        if (record.contains("page")) {
            line += " " + record.value("page").toString().toStdString();
        }
        if (record.contains("password_ok")) {
            line += record.value("password_ok").toBool() ? " right" : " wrong";
            line += record.value("deleted").toBool() ? " deleted" : " kept";
        }
        story.push_back(line);
    }
    // Per pass: the first page, the password page served on the confirm step, then the deletion;
    // the list views from the checks fall between the passes, and the last GET adds one more view.
    const std::vector<std::string> expected{
        "view delete",   "view password",        "delete wrong kept", "view ads",   "view delete",
        "view password", "delete right deleted", "view ads",          "view delete"};
    EXPECT_EQ(story, expected);
}

TEST_P(Deletion, EveryPublishedAdGoesWithThePassword)
{
    SiteFixture fixture;
    auto client = fixture.client(GetParam());
    // Every ad the list shows at start, so deleting them all empties it.
    const char *numbers[] = {"143435561", "144737339", "147230215", "147468475",
                             "152766615", "153290785", "152715069", "128400201"};
    for (const char *number : numbers) {
        const auto result = deleteAd(*client, number, "mvtors5814");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200) << number;
        EXPECT_EQ(fixture.lastRecord().value("ad").toString(), number);
        EXPECT_TRUE(fixture.lastRecord().value("deleted").toBool()) << number;
    }
    EXPECT_TRUE(contains(client->Get("/annonces")->body, "Aucune annonce."));

    // reset() brings back all eight ads, so a test that deletes does not affect the next one.
    fixture.site().reset();
    EXPECT_TRUE(contains(client->Get("/annonces")->body, "8 annonces."));
}

TEST_P(Deletion, StepsForAnUnknownAdOfferNoForm)
{
    SiteFixture fixture;
    auto client = fixture.client(GetParam());
    // Both later steps are posted directly for an unknown id, skipping the first page, and each
    // must still be refused without a form.
    for (const char *step : {"confirm", "password"}) {
        const auto result = client->Post(
            "/ai?ca=17_s&cmd=delete",
            httplib::Params{{"id", "000000000"}, {"step", step}, {"passwd", "mvtors5814"}});
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 404) << step;
        EXPECT_FALSE(contains(result->body, "<form")) << step;
        EXPECT_FALSE(fixture.lastRecord().value("known").toBool());
    }
    EXPECT_FALSE(fixture.lastRecord().value("deleted").toBool());
    // Nothing was deleted, so the list still counts eight ads.
    EXPECT_TRUE(contains(client->Get("/annonces")->body, "8 annonces."));
}

INSTANTIATE_TEST_SUITE_P(Routes, Deletion, ::testing::Values(Route::Proxy, Route::Direct),
                         routeName);

TEST(Submission, FinishedAdIsPublishedWithItsPhotosIncompleteOneComesBack)
{
    SiteFixture fixture;
    auto client = fixture.client(Route::Proxy);
    // One photo is uploaded into the draft before the ad is submitted.
    const std::string draft = draftOf(client->Get("/ai/form/0?ca=17_s")->body);
    ASSERT_TRUE(
        client->Post("/ai/photo?ca=17_s", uploadBody(draft, "V1269038-01.jpg", photoBytes(1))));

    // Only the draft and the region are sent, so required fields are missing.
    httplib::MultipartFormDataItems incomplete{{"draft", draft, "", ""}, {"region", "17", "", ""}};
    const auto refused = client->Post("/ai/form/1?ca=17_s", incomplete);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 422);
    // The refusal names the fields to check and keeps the photo already uploaded.
    EXPECT_TRUE(contains(refused->body, "Vérifiez ces champs : dpt_code, zipcode"));
    EXPECT_TRUE(contains(refused->body, "1 photo envoyée"));

    // The full field set from uploadBody, with an empty file part that adds no photo, as the
    // answer still counts one.
    httplib::MultipartFormDataItems complete = uploadBody(draft, "", "");
    const auto accepted = client->Post("/ai/form/1?ca=17_s", complete);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->status, 200);
    EXPECT_TRUE(
        contains(accepted->body, "n° 160000001 « Essai d&#39;Annonce » est publiée avec 1 photo"));
    const QJsonObject record = fixture.lastRecord();
    EXPECT_EQ(record.value("event").toString(), "submit");
    EXPECT_EQ(record.value("ad").toString(), "160000001");

    const auto listed = client->Get("/annonces?q=essai");
    // The search term is lower case while the title is not, so the list search ignores case.
    EXPECT_TRUE(contains(listed->body, "160000001"));
    EXPECT_TRUE(contains(listed->body, "Nord"));
    // The new ad can be deleted through the same three pages as the published ones.
    const auto deleted = deleteAd(*client, "160000001", "mvtors5814");
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->status, 200);
}

} // namespace
} // namespace practice::test
