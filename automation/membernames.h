#pragma once

#include "automation/dispatch.h"

#include <string>
#include <unordered_map>
#include <vector>

// Member names become dispatch identifiers through one table for all page
// objects: resolution itself happens in the page, with the call, so an
// identifier only has to give its name back.
class TMemberNames {
public:
    static TMemberNames &Instance();

    DISPID Intern(const std::u16string &name);
    // The name of an identifier Intern gave, or null.
    const std::u16string *Name(DISPID id) const;

private:
    std::vector<std::u16string> names_;
    std::unordered_map<std::u16string, DISPID> ids_;
};
