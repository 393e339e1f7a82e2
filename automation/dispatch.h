#pragma once

#include "automation/olestatus.h"

#include <cstdint>
#include <string>
#include <vector>

class Variant;

using DISPID = int32_t;

enum class TInvokeKind { Method = 1, PropertyGet = 2, MethodOrPropertyGet = 3, PropertyPut = 4 };

// What a callee reports with DISP_E_EXCEPTION.
struct TExcepInfo {
    HRESULT SCode = ole::DISP_E_EXCEPTION;
    std::string Source;
    std::string Description;
    std::string HelpFile;
};

// Any object a variant can reference. Objects that can be called by name
// implement IDispatch; one that cannot stands for a bare unknown-interface
// reference.
class IUnknownObject {
public:
    virtual ~IUnknownObject() = default;
};

class IDispatch : public IUnknownObject {
public:
    // Resolves a member name without regard to letter case.
    virtual HRESULT GetIDsOfNames(const std::u16string &name, DISPID &id) = 0;
    // Arguments come last first, as the caller built them. A by-reference
    // argument may be written through.
    virtual HRESULT Invoke(DISPID id, TInvokeKind kind, std::vector<Variant> &args, Variant *result,
                           TExcepInfo *excepInfo) = 0;
};
