#pragma once
// Icons of the map editor's tools, drawn here so they need no image files.

#include "project/tool_state.h"

#include <QIcon>

namespace app {

QIcon toolIcon(project::Tool tool);

} // namespace app
