#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace rules {

struct Size { int width = 0; int height = 0; };
struct Point { int x = 0; int y = 0; };            // also used as {left, top}
struct Rect { int left = 0; int top = 0; int width = 0; int height = 0; };

inline constexpr int SlideOutMargin = 15;          // pixels between slid-out tab and work-area edge
inline constexpr int CursorZoneMargin = 10;

// The work area of one monitor in that monitor's own coordinates (its top-left corner is 0, 0): the
// part of `announced`, the work area as the window manager gives it for the whole screen, that lies
// on `monitor`. The whole monitor when nothing is announced or the two do not meet.
// Any rectangle is taken, however large or far out.
Rect workAreaOnMonitor(Rect monitor, std::optional<Rect> announced);

// The work area announced for `desktop` in the values of _NET_WORKAREA (x, y, width and height for
// each virtual desktop in turn), or the first desktop's when that one has none; nothing without
// one. Any client may set the property, so values beyond an int's range are cut to it.
std::optional<Rect> announcedWorkArea(const std::vector<std::uint32_t> &values, std::uint32_t desktop);

// Positions count from the primary monitor's top-left corner; only the work area's size is used.
Point dockedPosition(Size workArea, Size tab);     // {W - w + w/2, H/2}
Point slidOutPosition(Size workArea, Size tab);    // {W - w - 15, H/2}

// The zone has no right bound, so a pointer that overshoots the tab, even onto a screen further
// right, still counts as near it.
bool insideCursorZone(Point pointer, Rect tab);

}  // namespace rules
