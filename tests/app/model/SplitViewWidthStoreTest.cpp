/*
 * Checks how split view column widths are rounded, stored and announced. A width is rounded to
 * half a point, compared with the one already stored, and written to the user defaults under a key
 * made of page and column only if it moved by a point or more. The fixture counts the store's
 * notifications, so a test can tell an accepted width from an ignored one.
 */
#include "app/model/SplitViewWidthStore.h"
#include "app/settings/InMemoryUserDefaults.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace pallinor {
namespace {

constexpr auto page = SidebarItem::containers;
constexpr auto detail = SplitColumnWidth::detail;
const std::string key = "savedSplitWidth.containers.detail";

class SplitViewWidthStoreTest : public ::testing::Test {
protected:
    // Must stay declared before the store, which is built from it; members are constructed in
    // declaration order.
    InMemoryUserDefaults defaults;
    SplitViewWidthStore store{defaults};
    int notifications = 0;
    void SetUp() override {
        store.observers().add([this] { ++notifications; });
    }
};

TEST_F(SplitViewWidthStoreTest, StoresRoundedWidthsUnderThePagesKey) {
    EXPECT_EQ(SplitViewWidthStore::storageKey(page, detail), key);
    // Nothing is stored yet, so the fallback passed as the last argument comes back.
    EXPECT_EQ(store.width(page, detail, 280.0), 280.0);
    store.setWidth(300.0, page, detail);
    EXPECT_EQ(store.width(page, detail, 280.0), 300.0);
    EXPECT_EQ(defaults.getDouble(key), 300.0);
    EXPECT_EQ(notifications, 1);

    store.setWidth(300.4, page, detail); // under a point away: nothing changes
    EXPECT_EQ(defaults.getDouble(key), 300.0);
    EXPECT_EQ(notifications, 1);
    // 301.2 rounds to 301.0, a full point from 300.0, and is therefore taken.
    store.setWidth(301.2, page, detail);
    EXPECT_EQ(defaults.getDouble(key), 301.0);
    store.setWidth(302.25, page, detail); // halves round away from zero
    EXPECT_EQ(store.width(page, detail, 0.0), 302.5);
    // One notification each for 300.0, 301.0 and 302.5; the ignored 300.4 added none.
    EXPECT_EQ(notifications, 3);
}

TEST_F(SplitViewWidthStoreTest, IgnoresWidthsThatAreNotFiniteAndPositive) {
    for (double width :
         {0.0, -10.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        store.setWidth(width, page, detail);
    }
    EXPECT_FALSE(defaults.contains(key));
    EXPECT_TRUE(store.widths().empty());
    EXPECT_EQ(notifications, 0);
}

TEST_F(SplitViewWidthStoreTest, WidthOfAnEarlierRunIsReadAndSuppressesSmallChanges) {
    defaults.setDouble(key, 250.0);
    // A second store over the same defaults plays the part of the next run, with nothing cached
    // yet.
    SplitViewWidthStore later(defaults);
    EXPECT_EQ(later.width(page, detail, 100.0), 250.0);
    EXPECT_TRUE(later.widths().empty()); // read, not cached
    later.setWidth(250.6, page, detail); // 250.5 after rounding
    // 250.5 is only half a point from the persisted 250.0, so the comparison uses the stored value
    // even when the cache is empty.
    EXPECT_EQ(defaults.getDouble(key), 250.0);
    EXPECT_TRUE(later.widths().empty());
    // A value of another type is not a width.
    defaults.setString("savedSplitWidth.images.sidebar", "300");
    EXPECT_EQ(later.width(SidebarItem::images, SplitColumnWidth::sidebar, 120.0), 120.0);
}

TEST_F(SplitViewWidthStoreTest, ColumnsAndPagesKeepSeparateWidths) {
    store.setWidth(200.0, page, SplitColumnWidth::sidebar);
    store.setWidth(400.0, page, detail);
    store.setWidth(600.0, SidebarItem::images, detail);
    EXPECT_EQ(store.width(page, SplitColumnWidth::sidebar, 0.0), 200.0);
    EXPECT_EQ(store.width(page, detail, 0.0), 400.0);
    EXPECT_EQ(store.width(SidebarItem::images, detail, 0.0), 600.0);
    // Neither the other column of this page nor the same column of another page supplies a width,
    // so the fallback returns.
    EXPECT_EQ(store.width(SidebarItem::images, SplitColumnWidth::sidebar, 7.0), 7.0);
    EXPECT_EQ(defaults.getDouble("savedSplitWidth.containers.sidebar"), 200.0);
    EXPECT_EQ(defaults.getDouble("savedSplitWidth.images.detail"), 600.0);
}

} // namespace
} // namespace pallinor
