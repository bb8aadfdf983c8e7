#pragma once

#include <functional>

namespace app {

class TForm1;

// Runs the editor with all its windows until it ends; gives the exit status. A picture named
// in `argv` is opened, else the unsaved work of the last run is offered. `started` is called
// once the windows exist, before that (the recovery test drives the editor through it).
int runEditor(int argc, char** argv, const std::function<void(TForm1&)>& started = {});

} // namespace app
