/*
 * Returns the installed source's tick when one is set, else the steady clock's milliseconds cut to
 * 32 bits.
 */
#include "waits/tickclock.h"

#include <chrono>

namespace {

TTickSource &Source()
{
    static TTickSource source;
    return source;
}

} // namespace

uint32_t GetTickCount()
{
    if (const TTickSource &source = Source())
        return source();
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // Only the low 32 bits stay: 4294967396 ms gives 100.
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

void SetTickSource(TTickSource source)
{
    Source() = std::move(source);
}
