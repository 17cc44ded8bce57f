#include "rules/tab_geometry.h"

#include <algorithm>

namespace rules {

Rect workAreaOnMonitor(Rect monitor, std::optional<Rect> announced)
{
    const Rect whole{0, 0, monitor.width, monitor.height};
    if (!announced)
        return whole;
    const int left = std::max(monitor.left, announced->left);
    const int top = std::max(monitor.top, announced->top);
    const int right = std::min(monitor.left + monitor.width, announced->left + announced->width);
    const int bottom = std::min(monitor.top + monitor.height, announced->top + announced->height);
    if (right <= left || bottom <= top)
        return whole;
    return {left - monitor.left, top - monitor.top, right - left, bottom - top};
}

Point dockedPosition(Size workArea, Size tab)
{
    return {workArea.width - tab.width + tab.width / 2, workArea.height / 2};
}

Point slidOutPosition(Size workArea, Size tab)
{
    return {workArea.width - tab.width - SlideOutMargin, workArea.height / 2};
}

bool insideCursorZone(Point pointer, Rect tab)
{
    return pointer.x >= tab.left - CursorZoneMargin
        && pointer.y >= tab.top - CursorZoneMargin
        && pointer.y <= tab.top + tab.height + CursorZoneMargin;
}

}  // namespace rules
