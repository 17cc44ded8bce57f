/*
 * Checks the arithmetic that places the tab at the right edge, the zone in which the pointer
 * counts as being at it, and the choice of the work area. The tests are tables of plain numbers,
 * with no window or screen involved. rules::announcedWorkArea returns an optional rectangle and
 * rules::workAreaOnMonitor takes one, with an empty optional standing for nothing announced in
 * both.
 */
#include "rules/tab_geometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

using rules::Point;
using rules::Rect;
using rules::Size;

namespace {
constexpr Size Tab{64, 64};
// At this value left + width no longer fits an int, which the rows with the largest sizes rely on.
constexpr int Max = std::numeric_limits<int>::max();
}

TEST(TabGeometry, DockedAndSlidOutPositions)
{
    struct Row { Size workArea; Size tab; Point docked; Point slidOut; };
    // Docked is x = W - w + w / 2, so 1920 - 64 + 32 = 1888 and half the tab is past the edge.
    // Slid out is x = W - w - 15, so 1920 - 64 - 15 = 1841. Both have y = H / 2. For a width of 63
    // the order of the halving matters: 1920 - 63 + 31 = 1888, while 1920 - 31 would be 1889.
    const std::vector<Row> table = {
        {{1920, 1040}, Tab, {1888, 520}, {1841, 520}},  // task bar at the bottom
        {{1366, 728}, Tab, {1334, 364}, {1287, 364}},
        {{1920, 1079}, Tab, {1888, 539}, {1841, 539}},  // odd height: halving rounds down
        {{1860, 1080}, Tab, {1828, 540}, {1781, 540}},  // task bar on the left: the origin is not added
        {{1920, 1040}, {63, 63}, {1888, 520}, {1842, 520}},  // odd width: W - w + w/2, not W - w/2
    };
    for (const Row &row : table) {
        SCOPED_TRACE(testing::Message() << row.workArea.width << "x" << row.workArea.height
                                        << " tab " << row.tab.width);
        const Point docked = rules::dockedPosition(row.workArea, row.tab);
        const Point slidOut = rules::slidOutPosition(row.workArea, row.tab);
        EXPECT_EQ(docked.x, row.docked.x);
        EXPECT_EQ(docked.y, row.docked.y);
        EXPECT_EQ(slidOut.x, row.slidOut.x);
        EXPECT_EQ(slidOut.y, row.slidOut.y);
    }
}

TEST(TabGeometry, CursorZoneBoundaries)
{
    // The zone reaches 10 pixels beyond the tab: from x = 1841 - 10 = 1831, and from y = 520 - 10
    // = 510 to 520 + 64 + 10 = 594. It moves with the tab, so a pointer at x = 1850 is inside for
    // the tab slid out and outside for the docked one, whose zone begins at 1878.
    const Rect slidOut{1841, 520, 64, 64};
    const Rect docked{1888, 520, 64, 64};
    struct Row { Rect tab; Point pointer; bool inside; };
    const std::vector<Row> table = {
        {slidOut, {1831, 594}, true},   // left and bottom bounds are inclusive
        {slidOut, {1830, 560}, false},  // one pixel left of the zone
        {slidOut, {1900, 595}, false},  // one pixel below
        {slidOut, {1910, 560}, true},   // right of the tab, in the strip to the edge
        {slidOut, {2500, 560}, true},   // on a screen further right: no right bound
        {slidOut, {1850, 510}, true},   // top bound
        {slidOut, {1850, 509}, false},
        {docked, {1878, 560}, true},
        {docked, {1877, 560}, false},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(testing::Message() << "tab at " << row.tab.left << ", pointer " << row.pointer.x << ","
                                        << row.pointer.y);
        EXPECT_EQ(rules::insideCursorZone(row.pointer, row.tab), row.inside);
    }
}

TEST(TabGeometry, WorkAreaOnTheMonitor)
{
    const Rect single{0, 0, 1920, 1080};
    const Rect primaryRightOfProjector{1280, 0, 1920, 1080};
    struct Row { const char *what; Rect monitor; std::optional<Rect> announced; Rect expected; };
    // The announced rectangle is cut to the monitor, and the result is counted from the monitor's
    // own corner: 0 to 3200 cut to 1280 to 3200 gives left 0 and width 1920. If nothing is left,
    // as for 0 to 1280, which only touches the monitor, the whole monitor is taken. Right and
    // bottom edges need a type wider than int, as 40 + Max would overflow.
    const std::vector<Row> table = {
        {"panel at the bottom", single, Rect{0, 0, 1920, 1040}, {0, 0, 1920, 1040}},
        {"panel on the left", single, Rect{60, 0, 1860, 1080}, {60, 0, 1860, 1080}},
        // One rectangle for the whole screen of two monitors: only the primary's part counts.
        {"screen-wide work area", primaryRightOfProjector, Rect{0, 0, 3200, 1040}, {0, 0, 1920, 1040}},
        {"panel on the projector only", primaryRightOfProjector, Rect{40, 0, 3160, 1080}, {0, 0, 1920, 1080}},
        {"nothing announced", primaryRightOfProjector, std::nullopt, {0, 0, 1920, 1080}},
        {"announced elsewhere", primaryRightOfProjector, Rect{0, 0, 1280, 1080}, {0, 0, 1920, 1080}},
        // Any client may set the property: edges far beyond an int's range are the monitor's.
        {"largest values", primaryRightOfProjector, Rect{Max, Max, Max, Max}, {0, 0, 1920, 1080}},
        {"from the origin, largest size", primaryRightOfProjector, Rect{0, 0, Max, Max}, {0, 0, 1920, 1080}},
        {"left of the monitor, largest size", single, Rect{-1000, 40, Max, Max}, {0, 40, 1920, 1040}},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.what);
        const Rect area = rules::workAreaOnMonitor(row.monitor, row.announced);
        EXPECT_EQ(area.left, row.expected.left);
        EXPECT_EQ(area.top, row.expected.top);
        EXPECT_EQ(area.width, row.expected.width);
        EXPECT_EQ(area.height, row.expected.height);
    }
}

TEST(TabGeometry, AnnouncedWorkAreaOfTheCurrentDesktop)
{
    // As a desktop number it tests the bounds check: in 32 bits huge * 4 + 4 wraps round to 0,
    // which would seem to fit.
    const std::uint32_t huge = 0xFFFFFFFF;
    struct Row { const char *what; std::vector<std::uint32_t> values; std::uint32_t desktop; std::optional<Rect> expected; };
    // Each desktop has four values, left, top, width and height, and desktops count from 0, so
    // desktop 1 starts at the fifth value. Fewer than four values give no area. A value above Max
    // is lowered to Max instead of turning negative, while the 5 beside it stays.
    const std::vector<Row> table = {
        {"none", {}, 0, std::nullopt},
        {"cut short", {0, 0, 1920}, 0, std::nullopt},
        {"second desktop", {0, 0, 1920, 1040, 60, 0, 1860, 1080}, 1, Rect{60, 0, 1860, 1080}},
        {"desktop without one: the first's", {0, 0, 1920, 1040}, 3, Rect{0, 0, 1920, 1040}},
        {"desktop far beyond the values", {0, 0, 1920, 1040}, huge, Rect{0, 0, 1920, 1040}},
        {"values beyond an int", {huge, 0x80000000, huge, 5}, 0, Rect{Max, Max, Max, 5}},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.what);
        const std::optional<Rect> area = rules::announcedWorkArea(row.values, row.desktop);
        // Stops the test if only one side has an area, since the block below dereferences both
        // after asking just one.
        ASSERT_EQ(area.has_value(), row.expected.has_value());
        if (area) {
            EXPECT_EQ(area->left, row.expected->left);
            EXPECT_EQ(area->top, row.expected->top);
            EXPECT_EQ(area->width, row.expected->width);
            EXPECT_EQ(area->height, row.expected->height);
        }
    }
}
