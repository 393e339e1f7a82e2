#pragma once

#include "automation/variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QJsonObject;
class TPageObject;

// Raises what a typed call raises when the page answers with that error.
[[noreturn]] void RaiseTypedPageError(const QJsonObject &error);

// The base of the typed views of page objects (htmlinterfaces.h), for the
// calls the tool makes on the document model with fixed member names. Taking
// an object as one of these checks its DOM class in the page: an object of another class raises
// EIntfCastError "Interface non supportée"; nothing (empty or null) gives a null reference without
// error. A failed call raises EOleException with the page's description.
class THtmlInterface {
public:
    bool IsNull() const { return !object_; }
    explicit operator bool() const { return !IsNull(); }
    Variant AsVariant() const;
    // True when the object's document has been replaced (the page was left)
    // or its page has gone.
    bool IsOfGoneDocument() const;
    // The page object, or null.
    const std::shared_ptr<TPageObject> &PageObject() const { return object_; }

protected:
    THtmlInterface() = default;
    THtmlInterface(const Variant &value, const char *domClass);

    Variant Get(const char *name) const;
    void Put(const char *name, const Variant &value) const;
    Variant Call(const char *name, std::vector<Variant> argsFirstToLast) const;

private:
    Variant Invoke(const char *name, TInvokeKind kind, std::vector<Variant> argsLastFirst) const;

    std::shared_ptr<TPageObject> object_;
};
