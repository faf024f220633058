// ProgressUpdateEvent: one step of progress that a long operation reports: a text to show (description,
// sub-description, the items' name, or free `custom` text) or a count to add to or set (tasks, total tasks, items,
// total items, bytes, total bytes). Events travel in batches, applied in list order. A plain value.
// ProgressUpdateHandler receives the batches: callable from any thread and from several at once.
// ProgressAdapter: a type that turns a progress handler into a handler of another package's events.
//   ProgressUpdateHandler handler = [](std::vector<ProgressUpdateEvent> batch) { ... };
//   handler({ProgressUpdateEvent::setDescription("Pulling"), ProgressUpdateEvent::addItems(1)});
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace TerminalProgress {

struct ProgressUpdateEvent {
    enum class Kind {
        setDescription,
        setSubDescription,
        setItemsName,
        addTasks,
        setTasks,
        addTotalTasks,
        setTotalTasks,
        addItems,
        setItems,
        addTotalItems,
        setTotalItems,
        addSize,
        setSize,
        addTotalSize,
        setTotalSize,
        custom,
    };

    Kind kind;
    std::string text;       // the payload of the text cases
    std::int64_t value = 0; // the payload of the count cases

    // The three text cases and `custom` carry text; the others a count.
    static bool carriesText(Kind kind) {
        return kind == Kind::setDescription || kind == Kind::setSubDescription || kind == Kind::setItemsName ||
               kind == Kind::custom;
    }

    static ProgressUpdateEvent setDescription(std::string text) { return {Kind::setDescription, std::move(text)}; }
    static ProgressUpdateEvent setSubDescription(std::string text) {
        return {Kind::setSubDescription, std::move(text)};
    }
    static ProgressUpdateEvent setItemsName(std::string text) { return {Kind::setItemsName, std::move(text)}; }
    static ProgressUpdateEvent custom(std::string text) { return {Kind::custom, std::move(text)}; }
    static ProgressUpdateEvent count(Kind kind, std::int64_t value) { return {kind, {}, value}; }
    static ProgressUpdateEvent addTasks(std::int64_t value) { return count(Kind::addTasks, value); }
    static ProgressUpdateEvent setTasks(std::int64_t value) { return count(Kind::setTasks, value); }
    static ProgressUpdateEvent addTotalTasks(std::int64_t value) { return count(Kind::addTotalTasks, value); }
    static ProgressUpdateEvent setTotalTasks(std::int64_t value) { return count(Kind::setTotalTasks, value); }
    static ProgressUpdateEvent addItems(std::int64_t value) { return count(Kind::addItems, value); }
    static ProgressUpdateEvent setItems(std::int64_t value) { return count(Kind::setItems, value); }
    static ProgressUpdateEvent addTotalItems(std::int64_t value) { return count(Kind::addTotalItems, value); }
    static ProgressUpdateEvent setTotalItems(std::int64_t value) { return count(Kind::setTotalItems, value); }
    static ProgressUpdateEvent addSize(std::int64_t value) { return count(Kind::addSize, value); }
    static ProgressUpdateEvent setSize(std::int64_t value) { return count(Kind::setSize, value); }
    static ProgressUpdateEvent addTotalSize(std::int64_t value) { return count(Kind::addTotalSize, value); }
    static ProgressUpdateEvent setTotalSize(std::int64_t value) { return count(Kind::setTotalSize, value); }
};

using ProgressUpdateHandler = std::function<void(std::vector<ProgressUpdateEvent> batch)>;

// An adapter names its event type `Event` and turns a progress handler into a handler of batches of it; an
// empty progress handler gives an empty one.
template<class Adapter>
concept ProgressAdapter = requires(ProgressUpdateHandler handler) {
    typename Adapter::Event;
    { Adapter::handler(handler) } -> std::same_as<std::function<void(std::vector<typename Adapter::Event>)>>;
};

} // namespace TerminalProgress
