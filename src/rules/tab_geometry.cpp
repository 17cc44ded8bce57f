#include "rules/tab_geometry.h"

namespace rules {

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
