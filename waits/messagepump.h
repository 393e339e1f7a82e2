#pragma once

#include <cstdint>

class QEventLoop;

// The ways the tool lets time pass on the user-interface thread.
//
// PumpMessages dispatches everything that is waiting, user input included,
// so a button pressed during a wait runs its handler there. Sleep, and the
// wait for an answer from the page, let the engine, its network, timers and
// repainting go on but hold back the user's clicks and keys until the next
// pump; a request to close the window is taken at once. All of them wake the
// event dispatcher first; without that, a nested loop entered from a posted
// event can leave the engine's own scheduled work stranded behind the current
// event and wait forever.

void PumpMessages();
void Sleep(uint32_t milliseconds);

// Runs the loop until it quits, holding back user input as Sleep does.
void RunWithoutInput(QEventLoop &loop);

// Raises EAbort once the application has been asked to quit, or the running
// workflows to stop: nothing is done to the page or the keyboard after the
// window has been closed or Escape pressed.
void AbortIfQuitting();

// Wakes the event dispatcher of the current thread, if there is one.
void WakeUpDispatcher();
