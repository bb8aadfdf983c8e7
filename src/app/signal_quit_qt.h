#pragma once

#include <functional>

namespace app {

// SIGTERM, SIGINT and SIGHUP end the windowed program at whatever moment they come, a modal
// box open (a start-up error box before the main loop runs, a question) included: the
// event loop that runs then calls `saveState` (the settings file; must not ask anything) and
// the process ends at once with status 0. Nothing is asked and no window is closed first, so
// a logout never waits for an answer or for an encoder still running (it finishes its file
// on its own).
void quitOnTerminationSignals(std::function<void()> saveState = {});

// SIGTERM, SIGINT and SIGHUP call `handler` on the event loop instead: once for the signals
// that came since the loop last looked. The signal handler itself never blocks.
void callOnTerminationSignals(std::function<void()> handler);

} // namespace app
