/*
 * Gives the typed views their calls on page objects. The constructor keeps nothing for an empty,
 * null or object-less value, and otherwise has the page confirm the DOM class. Get, Put and Call
 * all pass through Invoke, which makes one dispatch call per member. A failed status becomes an
 * exception through RaiseTypedCallError.
 */
#include "automation/htmlinterface.h"

#include "automation/errors.h"
#include "automation/latebound.h"
#include "automation/pagechannel.h"
#include "automation/pageobject.h"

#include <QJsonObject>

namespace {

// A typed call fails with the page's description, trimmed; without one, with
// the text of its status.
[[noreturn]] void RaiseTypedCallError(HRESULT status, const TExcepInfo &excepInfo)
{
    std::string message = TrimExceptionDescription(excepInfo.Description);
    // A callee's exception arrives as DISP_E_EXCEPTION, so its SCode names the cause. The thrown
    // error still carries status as its code.
    if (message.empty())
        message = ole::StatusText(status == ole::DISP_E_EXCEPTION ? excepInfo.SCode : status);
    throw EOleException(message, status, excepInfo.Source);
}

} // namespace

void RaiseTypedPageError(const QJsonObject &error)
{
    TExcepInfo excepInfo;
    // Only an "exception" error fills excepInfo; other kinds fall back to the status text.
    RaiseTypedCallError(PageErrorStatus(error, &excepInfo), excepInfo);
}

THtmlInterface::THtmlInterface(const Variant &value, const char *domClass)
{
    const Variant &v = value.Deref();
    if (v.IsEmpty() || v.IsNull())
        return;
    if (v.VType() == TVarType::Dispatch && !v.AsDispatch())
        return;
    std::shared_ptr<TPageObject> object = AsPageObject(v);
    // A text or a number fails here just as a foreign class does. IsInstanceOf costs one round
    // trip and raises if the page has gone.
    if (!object || !object->IsInstanceOf(domClass))
        throw EIntfCastError("Interface non supportée");
    object_ = std::move(object);
}

bool THtmlInterface::IsOfGoneDocument() const
{
    // A destroyed channel reads as null through its QPointer and counts as gone.
    return object_ &&
           (!object_->Channel() || object_->DocumentId() != object_->Channel()->DocumentId());
}

Variant THtmlInterface::AsVariant() const
{
    return object_ ? Variant::FromDispatch(object_) : Variant();
}

Variant THtmlInterface::Invoke(const char *name, TInvokeKind kind,
                               std::vector<Variant> argsLastFirst) const
{
    if (!object_)
        throw EOleException(ole::StatusText(ole::E_POINTER), ole::E_POINTER);
    DISPID id = 0;
    object_->GetIDsOfNames(Utf8ToText(name), id);
    Variant result;
    TExcepInfo excepInfo;
    const HRESULT status = object_->Invoke(id, kind, argsLastFirst, &result, &excepInfo);
    if (status != ole::S_OK)
        RaiseTypedCallError(status, excepInfo);
    return result;
}

Variant THtmlInterface::Call(const char *name, std::vector<Variant> argsFirstToLast) const
{
    // The list is reversed into the dispatch order, so {name, index} is passed as {index, name}.
    return Invoke(name, TInvokeKind::Method, {argsFirstToLast.rbegin(), argsFirstToLast.rend()});
}

Variant THtmlInterface::Get(const char *name) const
{
    return Invoke(name, TInvokeKind::PropertyGet, {});
}

void THtmlInterface::Put(const char *name, const Variant &value) const
{
    Invoke(name, TInvokeKind::PropertyPut, {value});
}
