/*
 * Checks that each event factory sets the matching kind and stores its argument in the field that
 * kind uses. One table covers the kinds with text, the other those with a number, and
 * `carriesText` must agree with that split.
 */
#include "TerminalProgress/ProgressUpdateEvent.h"

#include <gtest/gtest.h>

namespace TerminalProgress {
namespace {

using Event = ProgressUpdateEvent;
using Kind = Event::Kind;

// Each factory makes its own case, with the payload in the field its case reads.
TEST(ProgressUpdateEventTest, EveryFactoryMakesItsCase) {
    // A new kind needs a row of its own in one of these tables, since nothing here notices a
    // factory that was left out.
    const std::vector<std::pair<Event, Kind>> texts = {
        {Event::setDescription("d"), Kind::setDescription},
        {Event::setSubDescription("d"), Kind::setSubDescription},
        {Event::setItemsName("d"), Kind::setItemsName},
        {Event::custom("d"), Kind::custom},
    };
    for (const auto& [event, kind] : texts) {
        EXPECT_EQ(event.kind, kind);
        EXPECT_EQ(event.text, "d");
        EXPECT_TRUE(Event::carriesText(kind));
    }
    // The same number in every row is enough, because the kind comparison already tells a swapped
    // add and set apart.
    const std::vector<std::pair<Event, Kind>> counts = {
        {Event::addTasks(7), Kind::addTasks},
        {Event::setTasks(7), Kind::setTasks},
        {Event::addTotalTasks(7), Kind::addTotalTasks},
        {Event::setTotalTasks(7), Kind::setTotalTasks},
        {Event::addItems(7), Kind::addItems},
        {Event::setItems(7), Kind::setItems},
        {Event::addTotalItems(7), Kind::addTotalItems},
        {Event::setTotalItems(7), Kind::setTotalItems},
        {Event::addSize(7), Kind::addSize},
        {Event::setSize(7), Kind::setSize},
        {Event::addTotalSize(7), Kind::addTotalSize},
        {Event::setTotalSize(7), Kind::setTotalSize},
    };
    for (const auto& [event, kind] : counts) {
        EXPECT_EQ(event.kind, kind);
        EXPECT_EQ(event.value, 7);
        EXPECT_FALSE(Event::carriesText(kind));
    }
}

} // namespace
} // namespace TerminalProgress
