// ProgressUpdateEvent: one step of a long operation's progress (a description, a count of tasks, items or bytes
// added or replaced, or free text). A plain value, safe to send between threads; it has no equality and no JSON
// form. A batch is applied in list order. A progress handler takes one batch, may be called from any thread and
// from several at once; an empty handler means nothing is reported.
//   ProgressUpdateHandler report = [](const std::vector<ProgressUpdateEvent>& batch) { ... };
//   report({ProgressUpdateEvent::setDescription("Fetching image"), ProgressUpdateEvent::addSize(4096)});
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace TerminalProgress {

class ProgressUpdateEvent {
public:
    // The sixteen cases in their fixed order; the payload is text for the three descriptions and custom, a
    // signed 64-bit count for the rest.
    enum class Case : std::uint8_t {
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

    static constexpr bool carriesText(Case kind) {
        return kind == Case::setDescription || kind == Case::setSubDescription || kind == Case::setItemsName ||
               kind == Case::custom;
    }

    static ProgressUpdateEvent setDescription(std::string text) { return {Case::setDescription, std::move(text)}; }
    static ProgressUpdateEvent setSubDescription(std::string text) {
        return {Case::setSubDescription, std::move(text)};
    }
    static ProgressUpdateEvent setItemsName(std::string text) { return {Case::setItemsName, std::move(text)}; }
    static ProgressUpdateEvent addTasks(std::int64_t count) { return {Case::addTasks, count}; }
    static ProgressUpdateEvent setTasks(std::int64_t count) { return {Case::setTasks, count}; }
    static ProgressUpdateEvent addTotalTasks(std::int64_t count) { return {Case::addTotalTasks, count}; }
    static ProgressUpdateEvent setTotalTasks(std::int64_t count) { return {Case::setTotalTasks, count}; }
    static ProgressUpdateEvent addItems(std::int64_t count) { return {Case::addItems, count}; }
    static ProgressUpdateEvent setItems(std::int64_t count) { return {Case::setItems, count}; }
    static ProgressUpdateEvent addTotalItems(std::int64_t count) { return {Case::addTotalItems, count}; }
    static ProgressUpdateEvent setTotalItems(std::int64_t count) { return {Case::setTotalItems, count}; }
    static ProgressUpdateEvent addSize(std::int64_t bytes) { return {Case::addSize, bytes}; }
    static ProgressUpdateEvent setSize(std::int64_t bytes) { return {Case::setSize, bytes}; }
    static ProgressUpdateEvent addTotalSize(std::int64_t bytes) { return {Case::addTotalSize, bytes}; }
    static ProgressUpdateEvent setTotalSize(std::int64_t bytes) { return {Case::setTotalSize, bytes}; }
    static ProgressUpdateEvent custom(std::string text) { return {Case::custom, std::move(text)}; }

    Case kind() const { return kind_; }
    // The payload of a text case, else the empty text.
    const std::string& text() const;
    // The payload of a count case, else 0.
    std::int64_t count() const;

private:
    ProgressUpdateEvent(Case kind, std::variant<std::string, std::int64_t> payload)
        : kind_(kind)
        , payload_(std::move(payload)) {}

    Case kind_;
    std::variant<std::string, std::int64_t> payload_;
};

using ProgressUpdateBatch = std::vector<ProgressUpdateEvent>;
using ProgressUpdateHandler = std::function<void(const ProgressUpdateBatch&)>;

} // namespace TerminalProgress
