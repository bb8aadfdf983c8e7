#pragma once

#include <functional>

namespace app {

// SIGTERM, SIGINT and SIGHUP end the program through the normal exit path (the main window is
// destroyed and the settings file written), by way of the event loop.
void quitOnTerminationSignals();

// SIGTERM, SIGINT and SIGHUP call `handler` on the event loop instead (once per signal).
void callOnTerminationSignals(std::function<void()> handler);

} // namespace app
