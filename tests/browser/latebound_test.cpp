/*
 * Tests late-bound calls: chains of calls by member name through the page's document model,
 * whatever the case, with text, integer and by-reference arguments. LateBoundCall is also driven
 * against a local IDispatch to check argument order, write-back through references and the choice
 * of invoke kind. Other tests check which error each bad target or failed call raises, with its
 * message, how exception descriptions are trimmed, and how Variant converts. The page tests go
 * through the fixture's Call and Item helpers; the others need no browser.
 */
#include "automation/errors.h"
#include "browser/pagebridge.h"
#include "tests/support/browsertest.h"

using LateBoundTest = BrowserTest;

TEST_F(LateBoundTest, ChainsReachTheDocumentModelWithoutRegardToCase)
{
    ASSERT_TRUE(testutil::Load(*browser, "forms.html"));
    const Variant forms = Call(Document(), "forms");

    EXPECT_EQ(Call(forms, "Length").ToInteger(), 2);
    // forms.html's first form has six elements and its second has one.
    EXPECT_EQ(Call(Item(forms, 0), "Length").ToInteger(), 6);
    EXPECT_EQ(Call(Item(forms, 1), "length").ToInteger(), 1);

    const Variant all = Call(Document(), "all");
    // all.tags("FORM") finds both forms, as the collection's tags method does.
    const Variant tags = Call(all, "tags", {TArgType::Text}, {std::string("FORM")});
    EXPECT_EQ(Call(tags, "Length").ToInteger(), 2);

    // The form's own item reaches its elements by index; name and Name are
    // the same property.
    const Variant first = Item(forms, 0);
    for (int32_t i = 0; i < 6; ++i) {
        const Variant lower = Call(Item(first, i), "name");
        const Variant upper = Call(Item(first, i), "Name");
        EXPECT_EQ(lower.ToUtf8(), upper.ToUtf8()) << "element " << i;
    }
    EXPECT_EQ(Call(Item(first, 0), "value").ToUtf8(), "Lille");
    EXPECT_EQ(Call(Item(first, 4), "Type").ToUtf8(), "textarea");
    // Element 5 is an unnamed button, so its name reads as an empty string.
    EXPECT_EQ(Call(Item(first, 5), "name").ToUtf8(), "");
    EXPECT_EQ(Call(Item(first, 5), "type").ToUtf8(), "button");

    // Past the end there is nothing, and a call on nothing is refused.
    const Variant beyond = Item(first, 99);
    // An index past the end gives Null rather than an error; it is the call on that Null that is
    // refused.
    EXPECT_TRUE(beyond.IsNull());
    EXPECT_THROW(Call(beyond, "name"), EVariantInvalidOpError);
}

TEST_F(LateBoundTest, ByReferenceAndTextArgumentsReachThePage)
{
    ASSERT_TRUE(testutil::Load(*browser, "forms.html"));
    int32_t formIndex = 1;
    int32_t elementIndex = 0;
    const Variant forms = Call(Document(), "forms");
    // IntegerRef passes the address of the int32_t. Form 1, element 0 is the zipcode field.
    const Variant form = Call(forms, "Item", {TArgType::IntegerRef}, {&formIndex});
    const Variant element = Call(form, "Item", {TArgType::IntegerRef}, {&elementIndex});
    EXPECT_EQ(Call(element, "name").ToUtf8(), "zipcode");

    // The classic form.item(name, index) and FireEvent.
    const Variant firstForm = Item(forms, 0);
    // item(name, index) picks the index-th element with that name, so the second "kind" radio is
    // the one whose value is company.
    const Variant secondRadio = Call(firstForm, "item", {TArgType::Text, TArgType::Integer},
                                     {std::string("kind"), int32_t{1}});
    EXPECT_EQ(Call(secondRadio, "value").ToUtf8(), "company");
    testutil::RunInPage(*browser, "document.forms[0].region.addEventListener('change', "
                                  "(e) => { document.title = 'changed ' + e.bubbles; })");
    const Variant region = Call(firstForm, "item", {TArgType::Text, TArgType::Integer},
                                {std::string("region"), int32_t{0}});
    // The upper-case "ONCHANGE" still fires a change event. The title "changed true" shows the
    // event bubbles.
    Call(region, "FireEvent", {TArgType::Text}, {std::string("ONCHANGE")});
    EXPECT_EQ(testutil::RunInPage(*browser, "document.title"), "changed true");

    // parentWindow is the document's window.
    EXPECT_EQ(Call(Call(Document(), "parentWindow"), "location").VType(), TVarType::Dispatch);
}

namespace {

// An automation object of our own that writes through a by-reference
// argument, as a callee may.
class TDoublingObject : public IDispatch {
public:
    HRESULT GetIDsOfNames(const std::u16string &, DISPID &id) override
    {
        // Every name maps to DISPID 1, so any member name reaches Invoke.
        id = 1;
        return ole::S_OK;
    }
    HRESULT Invoke(DISPID, TInvokeKind kind, std::vector<Variant> &args, Variant *result,
                   TExcepInfo *) override
    {
        lastKind = kind;
        // args[0] is the last argument the caller listed, because arguments arrive last first.
        // Here that is the IntegerRef, so 21 doubled becomes 42 in the caller's variable.
        if (!args.empty() && args[0].VType() == TVarType::ByRefInteger)
            *args[0].AsIntegerRef() *= 2;
        if (result)
            *result = Variant::FromInteger(static_cast<int32_t>(args.size()));
        return ole::S_OK;
    }
    TInvokeKind lastKind = TInvokeKind::Method;
};

} // namespace

TEST(LateBoundCallTest, PassesArgumentsLastFirstAndWritesThroughReferences)
{
    auto object = std::make_shared<TDoublingObject>();
    const Variant target = Variant::FromDispatch(object);
    int32_t value = 21;
    Variant result;
    LateBoundCall(&result, target,
                  TCallDesc{TInvokeKind::Method, {TArgType::Text, TArgType::IntegerRef}, "Twice"},
                  {std::string("x"), &value});
    EXPECT_EQ(value, 42);
    EXPECT_EQ(result.ToInteger(), 2);
    EXPECT_EQ(object->lastKind, TInvokeKind::Method);

    // With no arguments and a result wanted, a method call also reads.
    LateBoundCall(&result, target, TCallDesc{TInvokeKind::Method, {}, "Length"});
    // With no arguments and a result wanted, the Method kind is widened to MethodOrPropertyGet.
    // With a null result at 422 it stays Method.
    EXPECT_EQ(object->lastKind, TInvokeKind::MethodOrPropertyGet);
    LateBoundCall(nullptr, target, TCallDesc{TInvokeKind::Method, {}, "click"});
    EXPECT_EQ(object->lastKind, TInvokeKind::Method);

    // A variant holding a reference to an object variant is followed.
    Variant reference = Variant::ByRef(const_cast<Variant *>(&target));
    LateBoundCall(&result, reference, TCallDesc{TInvokeKind::Method, {}, "Length"});
    EXPECT_EQ(result.ToInteger(), 0);
}

TEST(LateBoundCallTest, RaisesTheErrorOfEachFailedPrecondition)
{
    const TCallDesc desc{TInvokeKind::Method, {}, "name"};
    const auto expectError = [&](const Variant &target, const char *errorClass,
                                 const std::string &message) {
        Variant result = Variant::FromInteger(7);
        try {
            LateBoundCall(&result, target, desc);
            ADD_FAILURE() << "no error for " << target.TypeName();
        } catch (const Exception &e) {
            EXPECT_STREQ(e.ClassName(), errorClass) << target.TypeName();
            EXPECT_EQ(e.Message(), message) << target.TypeName();
        }
    };
    // Empty, Null, integer, boolean and string targets all raise EVariantInvalidOpError with the
    // same message.
    for (const Variant &target : {Variant(), Variant::Null(), Variant::FromInteger(0),
                                  Variant::FromBoolean(true), Variant::FromUtf8("document")})
        expectError(target, "EVariantInvalidOpError", "Opération de variant incorrecte");
    // An object that is only IUnknown is refused with EOleError, not as an invalid variant
    // operation.
    expectError(Variant::FromUnknown(std::make_shared<IUnknownObject>()), "EOleError",
                "Le variant ne référence pas un objet Automation");
    // A Dispatch variant holding nullptr counts as an invalid variant operation.
    expectError(Variant::FromDispatch(nullptr), "EVariantInvalidOpError",
                "Opération de variant incorrecte");

    // Sixty-five arguments is one past the limit of 64, and the call is refused before Invoke.
    TCallDesc tooMany{TInvokeKind::Method, std::vector<TArgType>(65, TArgType::Integer), "x"};
    try {
        LateBoundCall(nullptr, Variant::FromDispatch(std::make_shared<TDoublingObject>()), tooMany,
                      std::vector<TCallArg>(65, int32_t{0}));
        ADD_FAILURE() << "65 arguments were accepted";
    } catch (const EOleError &e) {
        EXPECT_EQ(e.Message(), "Les méthodes Dispatch ne gèrent pas plus de 64 paramètres");
    }
}

TEST_F(LateBoundTest, PageErrorsComeBackWithTheirClassAndMessage)
{
    ASSERT_TRUE(testutil::Load(*browser, "forms.html"));
    const Variant document = Document();

    // An unknown member, named as the call site wrote it; the result
    // variant is left as it was.
    Variant result = Variant::FromInteger(5);
    try {
        // The error message names the member as the call site spelled it.
        LateBoundCall(&result, document, TCallDesc{TInvokeKind::Method, {}, "NoSuchMember"});
        ADD_FAILURE() << "unknown member accepted";
    } catch (const EOleError &e) {
        EXPECT_STREQ(e.ClassName(), "EOleError");
        EXPECT_EQ(e.Message(), "Méthode 'NoSuchMember' non supportée par l'objet Automation");
    }

    // A page exception: its message without the final period.
    try {
        // "1bad" is not a valid element name, so the page throws. The error carries
        // DISP_E_EXCEPTION, the DOM exception's name as its Source, and a message that quotes the
        // bad name with no final period.
        LateBoundCall(&result, document,
                      TCallDesc{TInvokeKind::Method, {TArgType::Text}, "createElement"},
                      {std::string("1bad")});
        ADD_FAILURE() << "exception not raised";
    } catch (const EOleException &e) {
        EXPECT_EQ(e.ErrorCode(), ole::DISP_E_EXCEPTION);
        EXPECT_NE(e.Message().find("1bad"), std::string::npos) << e.Message();
        EXPECT_NE(e.Message().back(), '.');
        EXPECT_EQ(e.Source(), "InvalidCharacterError");
    }
    EXPECT_TRUE(result.IsEmpty()) << "a failed call leaves the result empty";

    // A property called as a method with arguments is not a method.
    EXPECT_THROW(Call(document, "title", {TArgType::Integer}, {int32_t{1}}), EOleSysError);

    // A property the page cannot change is not silently left as it was: the
    // bridge runs in strict mode.
    EXPECT_THROW(LateBoundCall(nullptr, document,
                               TCallDesc{TInvokeKind::PropertyPut, {TArgType::Text}, "URL"},
                               {std::string("http://ailleurs.test/")}),
                 EOleException);

    // Objects of a document that has gone fail, quickly and cleanly.
    const Variant form = Item(Call(document, "forms"), 0);
    // Loading another page disconnects every object of the old one, so the form raises
    // RPC_E_DISCONNECTED.
    ASSERT_TRUE(testutil::Load(*browser, "image.html"));
    try {
        Call(form, "name");
        ADD_FAILURE() << "a form of a gone document answered";
    } catch (const EOleSysError &e) {
        EXPECT_EQ(e.ErrorCode(), ole::RPC_E_DISCONNECTED);
    }
    // image.html has no forms, so the new document answers with a length of 0.
    EXPECT_EQ(Call(Call(Document(), "forms"), "length").ToInteger(), 0);
}

TEST(TrimExceptionDescriptionTest, DropsTrailingBlanksControlsAndPeriods)
{
    // Trailing blanks, control characters and periods are all dropped together. "a..." loses every
    // period, " .\t" trims to nothing, and "!" is kept.
    EXPECT_EQ(TrimExceptionDescription("Accès refusé. \r\n"), "Accès refusé");
    EXPECT_EQ(TrimExceptionDescription("a..."), "a");
    EXPECT_EQ(TrimExceptionDescription(" .\t"), "");
    EXPECT_EQ(TrimExceptionDescription("fin !"), "fin !");
    // An exception whose text trims to nothing shows the status's text.
    try {
        TExcepInfo info;
        info.Description = "...";
        // "..." trims to an empty string, so the message falls back to the status text of
        // DISP_E_EXCEPTION.
        RaiseInvokeError(ole::DISP_E_EXCEPTION, info);
    } catch (const EOleException &e) {
        EXPECT_EQ(e.Message(), "Une exception s'est produite");
    }
    // A status with no known text is shown as a fixed prefix followed by its eight hex digits.
    EXPECT_EQ(ole::StatusText(static_cast<HRESULT>(0x8000FFFF)), "Erreur OLE 8000FFFF");
}

TEST(VariantTest, ConvertsWithTheRuntimeRules)
{
    // Empty converts to 0, and true to -1. Blanks around digits are ignored, and 2.5 becomes 2.
    EXPECT_EQ(Variant().ToInteger(), 0);
    EXPECT_EQ(Variant::FromBoolean(true).ToInteger(), -1);
    EXPECT_EQ(Variant::FromUtf8(" 12 ").ToInteger(), 12);
    EXPECT_EQ(Variant::FromDouble(2.5).ToInteger(), 2);
    EXPECT_EQ(Variant::FromInteger(-3).ToUtf8(), "-3");
    EXPECT_EQ(Variant::FromUtf8("Tessaro é").ToUtf8(), "Tessaro é");
    // Null raises a type-cast error for both integer and text. Non-numeric text is also a cast
    // error, while 1e12, out of int32 range, raises an overflow error.
    EXPECT_THROW(Variant::Null().ToInteger(), EVariantTypeCastError);
    EXPECT_THROW(Variant::FromUtf8("abc").ToInteger(), EVariantTypeCastError);
    EXPECT_THROW(Variant::FromDouble(1e12).ToInteger(), EVariantOverflowError);
    try {
        Variant::Null().ToUtf8();
    } catch (const EVariantTypeCastError &e) {
        EXPECT_EQ(e.Message(),
                  "Impossible de convertir le variant de type (Null) en type (OleStr)");
    }
}
