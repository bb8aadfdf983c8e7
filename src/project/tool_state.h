#pragma once
// The map editor's current tool, the magic wand's tolerance and the polygon being outlined.
// Lasts for the run, like the brush size.

#include "project/pixel_spans.h"
#include "project/tolerance_area.h"

#include <vector>

namespace project {

enum class Tool { Brush, Fill, Wand, Polygon };

// The most corners a polygon has; the recovery journal reads no polygon with more.
inline constexpr int kMaxPolygonCorners = 4096;

class ToolState {
  public:
    Tool tool() const { return m_tool; }
    // Another tool discards an open polygon.
    void setTool(Tool tool);

    int tolerance() const { return m_tolerance; }
    void setTolerance(int tolerance); // clamped to 0..255

    // The polygon is open from its first corner until it is closed or discarded.
    bool polygonOpen() const { return !m_corners.empty(); }
    const std::vector<PixelPoint>& corners() const { return m_corners; }
    // Beyond kMaxPolygonCorners a corner is not added; false then.
    bool addCorner(PixelPoint p);
    // False when there was no corner to remove.
    bool removeLastCorner();
    void discardPolygon() { m_corners.clear(); }
    // Hands over the corners and leaves no polygon open.
    std::vector<PixelPoint> closePolygon();

  private:
    Tool m_tool = Tool::Brush;
    int m_tolerance = kDefaultTolerance;
    std::vector<PixelPoint> m_corners;
};

} // namespace project
