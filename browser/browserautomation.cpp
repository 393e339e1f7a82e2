/*
 * Answers late-bound lookups and property reads for the browser. Three names map to dispatch ids
 * without regard to case, and Invoke reads the host's document, busy flag or ready state for them.
 * It fails as disconnected once the host is gone.
 */
#include "browser/browserautomation.h"

#include "automation/pageobject.h"
#include "automation/variant.h"
#include "browser/embeddedwb.h"
#include "browser/pagebridge.h"

#include <QString>

TBrowserAutomation::TBrowserAutomation(TEmbeddedWB *host) : host_(host) {}

HRESULT TBrowserAutomation::GetIDsOfNames(const std::u16string &name, DISPID &id)
{
    // Lower-casing makes the lookup case-insensitive: "ReadyState" and "READYSTATE" both give
    // DISPID_READYSTATE.
    const QString lower = QString::fromStdU16String(name).toLower();
    if (lower == QLatin1String("document"))
        id = DISPID_DOCUMENT;
    else if (lower == QLatin1String("busy"))
        id = DISPID_BUSY;
    else if (lower == QLatin1String("readystate"))
        id = DISPID_READYSTATE;
    else
        return ole::DISP_E_UNKNOWNNAME;
    return ole::S_OK;
}

HRESULT TBrowserAutomation::Invoke(DISPID id, TInvokeKind kind, std::vector<Variant> &args,
                                   Variant *result, TExcepInfo *)
{
    // host_ is a QPointer, so it reads null once the embedded browser is destroyed and the call
    // stops here.
    if (!host_)
        return ole::RPC_E_DISCONNECTED;
    // All three members are read-only: any put is refused, and a get given arguments is refused
    // too.
    if (kind == TInvokeKind::PropertyPut)
        return ole::DISP_E_MEMBERNOTFOUND;
    if (!args.empty())
        return ole::DISP_E_BADPARAMCOUNT;
    Variant value;
    switch (id) {
    case DISPID_DOCUMENT: {
        TPageBridge *bridge = host_->Bridge();
        if (bridge->HasDocument())
            value = Variant::FromDispatch(
                std::make_shared<TPageObject>(bridge, bridge->DocumentId(), 0));
        break;
    }
    case DISPID_BUSY:
        value = Variant::FromBoolean(host_->Busy());
        break;
    case DISPID_READYSTATE:
        value = Variant::FromInteger(host_->ReadyState());
        break;
    default:
        return ole::DISP_E_MEMBERNOTFOUND;
    }
    if (result)
        *result = std::move(value);
    return ole::S_OK;
}
