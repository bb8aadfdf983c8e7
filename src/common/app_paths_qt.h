#pragma once
// The paths of this run: the layout decided for the running executable, with the user's folders
// as the desktop's conventions place them (XDG variables honoured).

#include "common/app_paths.h"

namespace common {

// Needs the application object.
AppPaths appPathsOfThisRun();

} // namespace common
