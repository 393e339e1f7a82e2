/*
 * Connects dispatch calls to the page: each Invoke becomes one JSON request over the object's
 * channel. The request names the document, handle, member, call kind and encoded arguments.
 * GetIDsOfNames only interns the name, and Invoke looks it up again, so the page alone decides
 * whether the member exists. EncodeArgument and DecodePageValue carry values across, and
 * PageErrorStatus maps error answers to statuses. When the last reference goes, the handle's
 * release is queued.
 */
#include "automation/pageobject.h"

#include "automation/errors.h"
#include "automation/latebound.h"
#include "automation/membernames.h"
#include "automation/pagechannel.h"
#include "automation/variant.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

QString KindText(TInvokeKind kind)
{
    switch (kind) {
    case TInvokeKind::Method:
        return QStringLiteral("method");
    case TInvokeKind::PropertyGet:
        return QStringLiteral("get");
    case TInvokeKind::MethodOrPropertyGet:
        return QStringLiteral("methodget");
    case TInvokeKind::PropertyPut:
        return QStringLiteral("put");
    }
    return QStringLiteral("method");
}

QJsonObject EncodeArgument(const Variant &arg, TPageChannel *channel)
{
    // References are followed first, and a referenced integer is sent as its current value.
    const Variant &v = arg.Deref();
    switch (v.VType()) {
    case TVarType::Empty:
        return {{"t", "empty"}};
    case TVarType::Null:
        return {{"t", "null"}};
    case TVarType::Integer:
    case TVarType::ByRefInteger:
        return {{"t", "int"}, {"v", v.ToInteger()}};
    case TVarType::Double:
        return {{"t", "num"}, {"v", v.AsDouble()}};
    case TVarType::Boolean:
        return {{"t", "bool"}, {"v", v.AsBoolean()}};
    case TVarType::Text:
        return {{"t", "str"}, {"v", QString::fromStdU16String(v.AsText())}};
    case TVarType::Dispatch: {
        const auto object = std::dynamic_pointer_cast<TPageObject>(v.AsDispatch());
        // An object is passed as its document id and handle, which name it only within the same
        // channel. An object of another page, a non-page dispatch object, or a null one falls
        // through to the type mismatch.
        if (object && object->Channel() == channel)
            return {{"t", "obj"}, {"doc", object->DocumentId()}, {"h", object->Handle()}};
        break;
    }
    default:
        break;
    }
    // Unknown objects and foreign dispatch objects raise DISP_E_TYPEMISMATCH as a system error.
    throw EOleSysError(ole::StatusText(ole::DISP_E_TYPEMISMATCH), ole::DISP_E_TYPEMISMATCH);
}

} // namespace

Variant DecodePageValue(const QJsonObject &value, TPageChannel *channel, const QString &docId)
{
    const QString type = value.value(QLatin1String("t")).toString();
    const QJsonValue v = value.value(QLatin1String("v"));
    if (type == QLatin1String("null"))
        return Variant::Null();
    if (type == QLatin1String("int"))
        return Variant::FromInteger(v.toInt());
    if (type == QLatin1String("num"))
        return v.isString() ? Variant::FromDouble(v.toString().toDouble())
                            : Variant::FromDouble(v.toDouble());
    if (type == QLatin1String("bool"))
        return Variant::FromBoolean(v.toBool());
    if (type == QLatin1String("str"))
        return Variant::FromText(v.toString().toStdU16String());
    if (type == QLatin1String("obj"))
        return Variant::FromDispatch(
            std::make_shared<TPageObject>(channel, docId, value.value(QLatin1String("h")).toInt()));
    // Any other tag, "empty" included, gives an empty variant.
    return Variant();
}

HRESULT PageErrorStatus(const QJsonObject &error, TExcepInfo *excepInfo)
{
    const QString kind = error.value(QLatin1String("kind")).toString();
    // Only "exception" carries details for excepInfo; a missing or unrecognised kind gives E_FAIL.
    if (kind == QLatin1String("unknownname"))
        return ole::DISP_E_UNKNOWNNAME;
    if (kind == QLatin1String("notcallable"))
        return ole::DISP_E_MEMBERNOTFOUND;
    if (kind == QLatin1String("gone"))
        return ole::RPC_E_DISCONNECTED;
    if (kind == QLatin1String("toolarge"))
        return ole::E_OUTOFMEMORY;
    if (kind == QLatin1String("exception")) {
        if (excepInfo) {
            excepInfo->SCode = ole::DISP_E_EXCEPTION;
            excepInfo->Source = error.value(QLatin1String("name")).toString().toStdString();
            excepInfo->Description = error.value(QLatin1String("message")).toString().toStdString();
        }
        return ole::DISP_E_EXCEPTION;
    }
    return ole::E_FAIL;
}

void RaisePageCallError(const std::string &member, const QJsonObject &error)
{
    const QString kind = error.value(QLatin1String("kind")).toString();
    // What a call on something that is no object meets before it is made.
    if (kind == QLatin1String("badtarget"))
        throw EVariantInvalidOpError("Opération de variant incorrecte");
    // An unknown name gets the same message LateBoundCall gives when resolution fails.
    if (kind == QLatin1String("unknownname"))
        throw EOleError("Méthode '" + member + "' non supportée par l'objet Automation");
    TExcepInfo excepInfo;
    // Every other kind goes through the status mapping that Invoke itself uses.
    RaiseInvokeError(PageErrorStatus(error, &excepInfo), excepInfo);
}

TPageObject::TPageObject(TPageChannel *channel, QString docId, int handle)
    : channel_(channel), docId_(std::move(docId)), handle_(handle)
{}

TPageObject::~TPageObject()
{
    // Handle 0 is never released, and a destroyed channel is not called.
    if (channel_ && handle_ != 0)
        channel_->QueueRelease(docId_, handle_);
}

HRESULT TPageObject::GetIDsOfNames(const std::u16string &name, DISPID &id)
{
    // There is no round trip here: any name gets an identifier while the channel is alive.
    if (!channel_)
        return ole::RPC_E_DISCONNECTED;
    id = TMemberNames::Instance().Intern(name);
    return ole::S_OK;
}

HRESULT TPageObject::Invoke(DISPID id, TInvokeKind kind, std::vector<Variant> &args,
                            Variant *result, TExcepInfo *excepInfo)
{
    const std::u16string *name = TMemberNames::Instance().Name(id);
    // Identifiers that TMemberNames never issued are rejected before the channel is checked.
    if (!name)
        return ole::DISP_E_MEMBERNOTFOUND;
    if (!channel_)
        return ole::RPC_E_DISCONNECTED;

    // The bridge takes its arguments first to last.
    QJsonArray encoded;
    // args arrives last first, so walking it backwards restores the order (a, b) of a call written
    // (a, b).
    for (auto arg = args.rbegin(); arg != args.rend(); ++arg)
        encoded.append(EncodeArgument(*arg, channel_));
    // Request itself may throw; nothing here catches, so such failures leave Invoke as exceptions
    // rather than statuses.
    const QJsonObject answer = channel_->Request({{"op", "invoke"},
                                                  {"doc", docId_},
                                                  {"h", handle_},
                                                  {"name", QString::fromStdU16String(*name)},
                                                  {"kind", KindText(kind)},
                                                  {"args", encoded}});
    if (!answer.value(QLatin1String("ok")).toBool())
        return PageErrorStatus(answer.value(QLatin1String("error")).toObject(), excepInfo);
    if (result)
        *result = DecodePageValue(answer.value(QLatin1String("value")).toObject(), channel_,
                                  answer.value(QLatin1String("doc")).toString());
    return ole::S_OK;
}

bool TPageObject::IsInstanceOf(const char *domClass) const
{
    // Unlike Invoke, failures here are thrown rather than returned as statuses.
    if (!channel_)
        throw EOleSysError(ole::StatusText(ole::RPC_E_DISCONNECTED), ole::RPC_E_DISCONNECTED);
    const QJsonObject answer = channel_->Request(
        {{"op", "is"}, {"doc", docId_}, {"h", handle_}, {"cls", QLatin1String(domClass)}});
    if (!answer.value(QLatin1String("ok")).toBool()) {
        TExcepInfo excepInfo;
        const HRESULT status =
            PageErrorStatus(answer.value(QLatin1String("error")).toObject(), &excepInfo);
        RaiseInvokeError(status, excepInfo);
    }
    // The answer's value is a {t, v} pair; anything but a true "v" reads as false.
    return answer.value(QLatin1String("value")).toObject().value(QLatin1String("v")).toBool();
}

std::shared_ptr<TPageObject> AsPageObject(const Variant &value)
{
    const Variant &v = value.Deref();
    if (v.VType() != TVarType::Dispatch)
        return nullptr;
    return std::dynamic_pointer_cast<TPageObject>(v.AsDispatch());
}
