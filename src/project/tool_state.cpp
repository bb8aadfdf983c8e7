/*
 * Keeps the chosen tool, the clamped wand tolerance and the capped list of polygon corners.
 */
#include "project/tool_state.h"

#include <algorithm>
#include <utility>

namespace project {

void ToolState::setTool(Tool tool) {
    // Picking the same tool again keeps the corners, so an open polygon survives the repeated
    // choice.
    if (tool != m_tool) m_corners.clear();
    m_tool = tool;
}

void ToolState::setTolerance(int tolerance) {
    m_tolerance = std::clamp(tolerance, 0, 255);
}

bool ToolState::addCorner(PixelPoint p) {
    if (int(m_corners.size()) >= kMaxPolygonCorners) return false;
    m_corners.push_back(p);
    return true;
}

bool ToolState::removeLastCorner() {
    if (m_corners.empty()) return false;
    m_corners.pop_back();
    return true;
}

std::vector<PixelPoint> ToolState::closePolygon() {
    return std::exchange(m_corners, {});
}

} // namespace project
