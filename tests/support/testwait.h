#pragma once

#include <functional>

// The wait every test that runs an event loop shares: no Qt Widgets, no
// engine, so that the keyboard platform's tests link it as well.
namespace testutil {

// Runs the event loop until the condition holds or the time runs out.
bool WaitUntil(const std::function<bool()> &condition, int timeoutMs = 15000);

} // namespace testutil
