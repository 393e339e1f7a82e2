#pragma once

#include "automation/dispatch.h"

#include <QPointer>

class TEmbeddedWB;

// The browser as an automation object: the first object of every late-bound
// chain. Its members read the host's state; Document gives the page's
// document object, or nothing before the first navigation has produced one.
class TBrowserAutomation : public IDispatch {
public:
    explicit TBrowserAutomation(TEmbeddedWB *host);

    HRESULT GetIDsOfNames(const std::u16string &name, DISPID &id) override;
    HRESULT Invoke(DISPID id, TInvokeKind kind, std::vector<Variant> &args, Variant *result,
                   TExcepInfo *excepInfo) override;

private:
    QPointer<TEmbeddedWB> host_;
};
