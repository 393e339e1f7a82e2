/*
 * Keeps one process-wide, append-only table of member names. An identifier is the name's position
 * plus one, so the first name interned gets 1.
 */
#include "automation/membernames.h"

TMemberNames &TMemberNames::Instance()
{
    static TMemberNames table;
    return table;
}

DISPID TMemberNames::Intern(const std::u16string &name)
{
    const auto found = ids_.find(name);
    if (found != ids_.end())
        return found->second;
    names_.push_back(name);
    const DISPID id = static_cast<DISPID>(names_.size());
    ids_.emplace(name, id);
    return id;
}

const std::u16string *TMemberNames::Name(DISPID id) const
{
    // Zero, negative or never-issued identifiers give null.
    if (id < 1 || static_cast<size_t>(id) > names_.size())
        return nullptr;
    return &names_[static_cast<size_t>(id) - 1];
}
