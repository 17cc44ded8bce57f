/*
 * Stateless integer arithmetic for the tab: announced values become a rectangle, which can be
 * clipped to one monitor, and sizes and rectangles give the tab's positions and the pointer test.
 */
#include "rules/tab_geometry.h"

#include <algorithm>
#include <limits>

namespace rules {

Rect workAreaOnMonitor(Rect monitor, std::optional<Rect> announced)
{
    const Rect whole{0, 0, monitor.width, monitor.height};
    if (!announced)
        return whole;
    // Edges in 64 bits, where no sum of two ints overflows; what is left after the intersection
    // lies on the monitor and fits an int again.
    using Edge = std::int64_t;
    const Edge left = std::max<Edge>(monitor.left, announced->left);
    const Edge top = std::max<Edge>(monitor.top, announced->top);
    const Edge right = std::min(Edge(monitor.left) + monitor.width, Edge(announced->left) + announced->width);
    const Edge bottom = std::min(Edge(monitor.top) + monitor.height, Edge(announced->top) + announced->height);
    // Areas that only touch count as apart: a monitor spanning 0 to 1920 and an area starting at
    // 1920 give right == left.
    if (right <= left || bottom <= top)
        return whole;
    return {int(left - monitor.left), int(top - monitor.top), int(right - left), int(bottom - top)};
}

std::optional<Rect> announcedWorkArea(const std::vector<std::uint32_t> &values, std::uint32_t desktop)
{
    const std::size_t at = 4 * std::size_t(desktop);
    // With eight values, desktop 2 (at = 8, needing 12) falls back to offset 0.
    const std::size_t first = values.size() >= at + 4 ? at : 0;
    if (values.size() < first + 4)
        return std::nullopt;
    const auto value = [&](std::size_t i) {
        // Cut before the cast, which could otherwise turn a large value negative.
        return int(std::min<std::uint32_t>(values[first + i], std::numeric_limits<int>::max()));
    };
    return Rect{value(0), value(1), value(2), value(3)};
}

Point dockedPosition(Size workArea, Size tab)
{
    // Halving rounds down: widths 1920 and 101 give x = 1869, leaving 51 pixels inside the edge.
    return {workArea.width - tab.width + tab.width / 2, workArea.height / 2};
}

Point slidOutPosition(Size workArea, Size tab)
{
    return {workArea.width - tab.width - SlideOutMargin, workArea.height / 2};
}

bool insideCursorZone(Point pointer, Rect tab)
{
    // Bounds are inclusive: for a tab at left 100, x = 90 counts and 89 does not.
    return pointer.x >= tab.left - CursorZoneMargin
        && pointer.y >= tab.top - CursorZoneMargin
        && pointer.y <= tab.top + tab.height + CursorZoneMargin;
}

}  // namespace rules
