#include "rules/tab_monitor.h"

#include <gtest/gtest.h>

#include <vector>

TEST(TabMonitor, ShowRuleAndDockingForEveryCombination)
{
    struct Row { bool iconic; bool foregroundIsMain; bool activeIsMain; bool show; };
    const std::vector<Row> table = {
        {false, false, false, true},
        {false, false, true, true},
        {false, true, false, true},
        {false, true, true, false},  // the only case that hides the tab
        {true, false, false, true},
        {true, false, true, true},
        {true, true, false, true},
        {true, true, true, true},    // minimised although still reported in front
    };
    const rules::Rect slidOut{1841, 520, 64, 64};
    const rules::Point inZone{1860, 550};
    const rules::Point outOfZone{1830, 550};
    for (const Row &row : table) {
        for (const bool pointerInZone : {true, false}) {
            SCOPED_TRACE(testing::Message() << "iconic " << row.iconic << " foreground " << row.foregroundIsMain
                                            << " active " << row.activeIsMain << " in zone " << pointerInZone);
            rules::TickInputs in;
            in.pointer = pointerInZone ? inZone : outOfZone;
            in.mainWindowIconic = row.iconic;
            in.foregroundIsMainWindow = row.foregroundIsMain;
            in.activeIsMainWindow = row.activeIsMain;
            in.tab = slidOut;
            const rules::TickDecision decision = rules::decideTick(in);
            EXPECT_EQ(decision.showTab, row.show);
            // Docking is decided by the pointer alone, whether the tab is shown or hidden.
            EXPECT_EQ(decision.dock, !pointerInZone);
            // A pointer not read, for a tab already docked, never docks it again.
            in.pointer.reset();
            EXPECT_EQ(rules::decideTick(in).showTab, row.show);
            EXPECT_FALSE(rules::decideTick(in).dock);
        }
    }
}

TEST(TabMonitor, LockedScreenHidesTheTabWhateverTheMainWindowAndDocksAsUsual)
{
    for (const bool iconic : {false, true}) {
        for (const bool inFront : {false, true}) {
            for (const bool pointerInZone : {false, true}) {
                SCOPED_TRACE(testing::Message() << "iconic " << iconic << " in front " << inFront << " in zone "
                                                << pointerInZone);
                rules::TickInputs in;
                in.pointer = pointerInZone ? rules::Point{1860, 550} : rules::Point{1830, 550};
                in.mainWindowIconic = iconic;
                in.foregroundIsMainWindow = inFront;
                in.activeIsMainWindow = inFront;
                in.screenLocked = true;
                in.tab = {1841, 520, 64, 64};
                const rules::TickDecision decision = rules::decideTick(in);
                EXPECT_FALSE(decision.showTab);
                // Docked meanwhile, so that it comes back in its place once the screen is unlocked.
                EXPECT_EQ(decision.dock, !pointerInZone);
            }
        }
    }
}
