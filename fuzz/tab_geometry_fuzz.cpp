// The tab's geometry from what the window system says: the primary monitor, as RandR gives it,
// and _NET_WORKAREA, which any client may set to anything.
//
// Input, little-endian: the monitor (x, y as int16; width, height as uint16), the tab's side less
// one (uint8), the pointer (x, y as int32), the current desktop (uint32), then the values of
// _NET_WORKAREA (uint32 each).
#include "check.h"
#include "rules/tab_geometry.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

class Reader {
public:
    Reader(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
    template <typename T> T next()
    {
        T value{};
        const std::size_t count = std::min(sizeof value, size_ - at_);
        std::memcpy(&value, data_ + at_, count);  // the machine is little-endian, like the input
        at_ += count;
        return value;
    }
    bool done() const { return at_ >= size_; }

private:
    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

bool inside(const rules::Rect &tab, rules::Point p)
{
    return rules::insideCursorZone(p, tab);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Reader in(data, size);
    const rules::Rect monitor{in.next<std::int16_t>(), in.next<std::int16_t>(), in.next<std::uint16_t>(),
                              in.next<std::uint16_t>()};
    const int side = in.next<std::uint8_t>() + 1;
    const rules::Point pointer{in.next<std::int32_t>(), in.next<std::int32_t>()};
    const std::uint32_t desktop = in.next<std::uint32_t>();
    std::vector<std::uint32_t> values;
    while (!in.done())
        values.push_back(in.next<std::uint32_t>());

    const std::optional<rules::Rect> announced = rules::announcedWorkArea(values, desktop);
    FUZZ_CHECK(announced.has_value() == (values.size() >= 4), "a work area announced without four values, or lost");
    if (announced)
        FUZZ_CHECK(announced->left >= 0 && announced->top >= 0 && announced->width >= 0 && announced->height >= 0,
                   "an announced value came out negative");

    const rules::Rect area = rules::workAreaOnMonitor(monitor, announced);
    FUZZ_CHECK(area.left >= 0 && area.top >= 0 && std::int64_t(area.left) + area.width <= monitor.width &&
                   std::int64_t(area.top) + area.height <= monitor.height,
               "the work area reaches beyond the monitor");
    FUZZ_CHECK((area.width > 0 && area.height > 0) || (monitor.width == 0 || monitor.height == 0),
               "an empty work area on a monitor with room");

    const rules::Size tabSize{side, side};
    const rules::Point docked = rules::dockedPosition({area.width, area.height}, tabSize);
    const rules::Point slidOut = rules::slidOutPosition({area.width, area.height}, tabSize);
    FUZZ_CHECK(docked.x < area.width && docked.x + side >= area.width,
               "the docked tab is not across the work area's right edge");
    FUZZ_CHECK(slidOut.x + side < area.width && slidOut.x < docked.x && slidOut.y == docked.y,
               "the slid-out tab is not left of the docked one, inside the work area");
    const rules::Rect dockedTab{docked.x, docked.y, side, side};
    const rules::Rect slidOutTab{slidOut.x, slidOut.y, side, side};
    FUZZ_CHECK(inside(dockedTab, {docked.x + side / 2, docked.y + side / 2}) &&
                   inside(slidOutTab, {slidOut.x, slidOut.y + side}),
               "the pointer on the tab is outside its zone");
    // Any pointer at all, on any monitor: an answer, whatever it is.
    (void)rules::insideCursorZone(pointer, slidOutTab);
    return 0;
}
