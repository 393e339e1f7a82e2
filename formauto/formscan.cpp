/*
 * Asks the open page about its document in one JSON round trip, and turns each step of a form scan
 * back into a value or into the error that step raised. AskDocument reads the document afresh on
 * each call, sends the request over that page's channel and raises page-call errors when the
 * request fails or the page stopped at a step. TFormScan::Run builds a "scan" request through
 * AskDocument and keeps the answer with the channel and document id it came from. Value decodes
 * each step later with that same channel and document id.
 */
#include "formauto/formscan.h"

#include "automation/errors.h"
#include "automation/pagechannel.h"
#include "automation/pageobject.h"
#include "browser/embeddedwb.h"
#include "formauto/calls.h"

std::optional<TDocumentAnswer> AskDocument(TEmbeddedWB &Control, QJsonObject Request,
                                           const std::string &FirstMember)
{
    // The document is fetched through the automation object on every call; nothing from an earlier
    // call is reused.
    const Variant document = calls::Get(Control.GetAutomationObject(), calls::Document);
    // Before the first page there is no document.
    if (document.IsEmpty())
        return std::nullopt;
    const std::shared_ptr<TPageObject> page = AsPageObject(document);
    // A document that is not a page object raises a variant error rather than a page-call error.
    if (!page)
        throw EVariantInvalidOpError("Opération de variant incorrecte");
    TPageChannel *channel = page->Channel();
    // The page object's channel is missing, so the error is raised under FirstMember with kind
    // "gone".
    if (!channel)
        RaisePageCallError(FirstMember, {{QStringLiteral("kind"), QStringLiteral("gone")}});
    // The request is tagged with this document's id so that the page answers for it.
    Request.insert(QStringLiteral("doc"), page->DocumentId());
    const QJsonObject answer = channel->Request(Request);
    if (!answer.value(QLatin1String("ok")).toBool())
        RaisePageCallError(FirstMember, answer.value(QLatin1String("error")).toObject());
    const QJsonObject value = answer.value(QLatin1String("value")).toObject();
    // The page halted partway: the error is raised under the halted step's own name, not under
    // FirstMember.
    if (value.contains(QLatin1String("stop"))) {
        const QJsonObject stop = value.value(QLatin1String("stop")).toObject();
        RaisePageCallError(stop.value(QLatin1String("step")).toString().toStdString(),
                           stop.value(QLatin1String("e")).toObject());
    }
    // The id stored is the one the answer names, and handles are later decoded against it.
    return TDocumentAnswer{value, channel, answer.value(QLatin1String("doc")).toString()};
}

std::optional<TFormScan> TFormScan::Run(TEmbeddedWB &Control, const QString &What,
                                        const std::string &Name, int TextLimit)
{
    QJsonObject request{{QStringLiteral("op"), QStringLiteral("scan")},
                        {QStringLiteral("what"), What},
                        {QStringLiteral("name"), QString::fromStdString(Name)}};
    // A limit of zero or below leaves the field out, so the bridge applies its own bound.
    if (TextLimit > 0)
        request.insert(QStringLiteral("textLimit"), TextLimit);
    std::optional<TDocumentAnswer> answer = AskDocument(Control, request, calls::All.Name);
    if (!answer)
        return std::nullopt;
    return TFormScan(std::move(answer->Value), answer->Channel, std::move(answer->DocId));
}

TFormScan::TFormScan(QJsonObject Answer, TPageChannel *Channel, QString DocId)
    : answer_(std::move(Answer)), channel_(Channel), docId_(std::move(DocId))
{}

Variant TFormScan::Value(const QJsonValue &Step) const
{
    const QJsonObject step = Step.toObject();
    // A step that carries an error raises it instead of giving a value.
    if (step.contains(QLatin1String("e")))
        RaisePageCallError(step.value(QLatin1String("step")).toString().toStdString(),
                           step.value(QLatin1String("e")).toObject());
    return DecodePageValue(step.value(QLatin1String("v")).toObject(), channel_, docId_);
}
