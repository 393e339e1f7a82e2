/*
 * Keeps totals, shared by every TWaitAccount, of the wall and thread CPU time spent inside waits.
 * Only the outermost account of a nesting measures: the first constructor stamps the start and the
 * last destructor adds the span, so nested waits count once. Round trips are counted only while no
 * account is alive.
 */
#include "waits/waitaccount.h"

#include <chrono>
#include <ctime>

namespace {

int waitDepth = 0;
int64_t waitedNanoseconds = 0;
int64_t waitCpuNanoseconds = 0;
int64_t roundTrips = 0;
int64_t roundTripNanoseconds = 0;

int64_t NowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

TWaitAccount::TWaitAccount()
{
    if (waitDepth++ == 0) {
        start_ = NowNanoseconds();
        cpuStart_ = ThreadCpuNanoseconds();
    }
}

TWaitAccount::~TWaitAccount()
{
    if (--waitDepth == 0) {
        waitedNanoseconds += NowNanoseconds() - start_;
        waitCpuNanoseconds += ThreadCpuNanoseconds() - cpuStart_;
    }
}

int64_t TWaitAccount::TotalNanoseconds()
{
    return waitedNanoseconds;
}

int64_t TWaitAccount::TotalCpuNanoseconds()
{
    return waitCpuNanoseconds;
}

void TWaitAccount::AddRoundTrip(int64_t nanoseconds)
{
    // Time inside a wait already counts as waiting, so a round trip there is not counted again.
    if (waitDepth > 0)
        return;
    ++roundTrips;
    roundTripNanoseconds += nanoseconds;
}

int64_t TWaitAccount::RoundTrips()
{
    return roundTrips;
}

int64_t TWaitAccount::RoundTripNanoseconds()
{
    return roundTripNanoseconds;
}

int64_t TWaitAccount::ThreadCpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}
