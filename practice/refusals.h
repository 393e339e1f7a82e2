#pragma once

#include "practice/reply.h"
#include "practice/requesttarget.h"

#include <cstddef>

namespace httplib {
struct Request;
}

namespace practice {

// What the site refuses before any page sees a request: another host, which
// it does not relay, a target it cannot read, a method it has no page for,
// and a body it will not read.
class Refusals {
public:
    // The refusal of a request that no page serves.
    static Reply ofTarget(const httplib::Request &request, const RequestTarget &target);
    // The refusal of a request's body (of unknown or too large a size,
    // compressed, or posted under another host), or a plain 200 when it may
    // be read.
    static Reply ofBody(const httplib::Request &request, const RequestTarget &target,
                        std::size_t maxBytes);
};

} // namespace practice
