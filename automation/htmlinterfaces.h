/*
 * Declares one thin view for each document-model interface the tool uses. Each constructor names
 * the DOM class the page must confirm. Each member is a Get, Put or Call with a fixed name. A
 * default-constructed view is null and raises E_POINTER on any member call.
 */
#pragma once

#include "automation/htmlinterface.h"
#include "automation/variant.h"

#include <cstdint>
#include <string>

// The document model's interfaces the tool takes page objects as, each a
// view over THtmlInterface with the members the tool calls.

class IHTMLElementCollection : public THtmlInterface {
public:
    IHTMLElementCollection() = default;
    explicit IHTMLElementCollection(const Variant &value) : THtmlInterface(value, "HTMLCollection")
    {}
    // ToInteger rounds a non-integer answer half to even, and raises an overflow error outside the
    // 32-bit range.
    int32_t length() const { return Get("length").ToInteger(); }
    Variant item(const Variant &name, const Variant &index) const
    {
        // Both arguments go to the page as given, name before index.
        return Call("item", {name, index});
    }
};

class IHTMLFormElement : public THtmlInterface {
public:
    IHTMLFormElement() = default;
    explicit IHTMLFormElement(const Variant &value) : THtmlInterface(value, "HTMLFormElement") {}
    // An attribute as the page's markup writes it, "" when it has none. The
    // form's properties can be shadowed by its fields (an input named
    // "action"); its attributes cannot.
    std::string getAttribute(const char *name) const
    {
        const Variant value = Call("getAttribute", {Variant::FromUtf8(name)});
        // A missing attribute comes back Null and becomes "", the same as an empty attribute.
        return value.IsNull() ? std::string() : value.ToUtf8();
    }
    Variant item(const Variant &name, const Variant &index) const
    {
        return Call("item", {name, index});
    }
};

class IHTMLDocument2 : public THtmlInterface {
public:
    IHTMLDocument2() = default;
    explicit IHTMLDocument2(const Variant &value) : THtmlInterface(value, "Document") {}
    Variant forms() const { return Get("forms"); }
    // The window is read from the page's defaultView, while the member keeps the interface's name.
    Variant parentWindow() const { return Get("defaultView"); }
};

class IHTMLElement : public THtmlInterface {
public:
    IHTMLElement() = default;
    explicit IHTMLElement(const Variant &value) : THtmlInterface(value, "HTMLElement") {}
    // ToUtf8 raises a cast error if the page answers Null or an object.
    std::string tagName() const { return Get("tagName").ToUtf8(); }
};

class IHTMLInputElement : public THtmlInterface {
public:
    IHTMLInputElement() = default;
    explicit IHTMLInputElement(const Variant &value) : THtmlInterface(value, "HTMLInputElement") {}
    std::string type() const { return Get("type").ToUtf8(); }
    // Sent to the page as a "bool" argument.
    void set_checked(bool checked) const { Put("checked", Variant::FromBoolean(checked)); }
    // The UTF-16 text is sent to the page as a "str" argument.
    void set_value(const std::u16string &value) const { Put("value", Variant::FromText(value)); }
};

class IHTMLSelectElement : public THtmlInterface {
public:
    IHTMLSelectElement() = default;
    explicit IHTMLSelectElement(const Variant &value) : THtmlInterface(value, "HTMLSelectElement")
    {}
    void set_value(const std::u16string &value) const { Put("value", Variant::FromText(value)); }
};

class IHTMLTextAreaElement : public THtmlInterface {
public:
    IHTMLTextAreaElement() = default;
    explicit IHTMLTextAreaElement(const Variant &value)
        : THtmlInterface(value, "HTMLTextAreaElement")
    {}
    void set_value(const std::u16string &value) const { Put("value", Variant::FromText(value)); }
};
