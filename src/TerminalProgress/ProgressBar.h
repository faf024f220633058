// ProgressBar: one self-redrawing progress line on a terminal for a long operation (a pull, a download, an unpack).
// The operation reports counters (tasks, items, bytes and their totals) and titles, as batches of
// ProgressUpdateEvent through handler() or by the add and set calls; an update with `render` redraws, and start()
// adds a render thread that redraws on every tick. The bar finishes by itself when every known total is reached
// after setTasks, and then draws its final line. In ansi and color modes it writes only to a terminal (another
// descriptor keeps it silent); plain mode writes one line per redraw, at most one a second. Every call may come
// from any thread and none fails; one mutex guards the state and is held while a line is composed and written, so
// redraws never tear. Destroying the bar stops its render threads and writes nothing: finish it first.
//   ProgressBar bar(ProgressConfig({.description = "Unpacking", .showProgressBar = true, .totalItems = 4}));
//   bar.start(0.1);
//   bar.handler({ProgressUpdateEvent::addItems(1)});
//   bar.finish(false);
#pragma once

#include "TerminalProgress/ProgressConfig.h"
#include "TerminalProgress/ProgressUpdateEvent.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace TerminalProgress {

class ProgressBar {
public:
    // Uptime-clock readings in nanoseconds.
    using Clock = std::function<std::int64_t()>;
    // The terminal's column count, or nothing when it cannot be read.
    using TerminalWidth = std::function<std::optional<std::int64_t>(int descriptor)>;

    // The defaults read the monotonic clock and ask the terminal behind the descriptor for its size.
    explicit ProgressBar(ProgressConfig config, Clock clock = {}, TerminalWidth terminalWidth = {});
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Applies each event in order; every counter update redraws, `custom` is ignored.
    void handler(const std::vector<ProgressUpdateEvent>& events);

    // A new description starts a task: it resets the current task's counters and counts one more task begun.
    // Neither title redraws.
    void setDescription(std::string description);
    void setSubDescription(std::string subDescription);
    void setItemsName(std::string itemsName, bool render);

    void addTasks(std::int64_t count, bool render);
    // Then checks whether the bar is finished.
    void setTasks(std::int64_t count, bool render);
    void addTotalTasks(std::int64_t count, bool render);
    void setTotalTasks(std::int64_t count, bool render);
    void addItems(std::int64_t count, bool render);
    void setItems(std::int64_t count, bool render);
    void addTotalItems(std::int64_t count, bool render);
    void setTotalItems(std::int64_t count, bool render);
    void addSize(std::int64_t bytes, bool render);
    void setSize(std::int64_t bytes, bool render);
    void addTotalSize(std::int64_t bytes, bool render);
    void setTotalSize(std::int64_t bytes, bool render);

    // Finishes when at least one total above zero is known and every such total is reached exactly.
    void checkIfFinished();
    // Starts the render thread, ticking every `intervalSeconds` (finite, not negative), unless one is held.
    void start(double intervalSeconds);
    // Ends the bar once: with `clearScreen` it erases the line, else it draws the final line (or erases it when
    // the configuration clears on finish). Shows the cursor again in ansi and color modes.
    void finish(bool clearScreen);
    bool isFinished() const;

    // Fresh state: the initial description, no items name and no totals, the clock started again.
    void reset();
    // Keeps the description, items name, tasks and total tasks; every other counter starts again.
    void resetCurrentTask();

    void clear();
    void clearAndResetCursor();
    void resetCursor();

private:
    enum class Counter { tasks, totalTasks, items, totalItems, size, totalSize };

    struct State {
        bool finished = false;
        std::int64_t iteration = 0;
        std::int64_t speedInterval = 1'000'000'000;
        std::string description;
        std::string subDescription;
        std::string itemsName;
        std::int64_t tasks = 0;
        std::optional<std::int64_t> totalTasks;
        std::int64_t items = 0;
        std::optional<std::int64_t> totalItems;
        std::optional<std::int64_t> sizeUpdateTime;
        std::int64_t sizeUpdateValue = 0;
        std::int64_t size = 0;
        std::optional<std::int64_t> totalSize;
        std::optional<std::string> sizeUpdateSpeed;
        std::int64_t startTime = 0;
        std::optional<std::int64_t> lastPlainRenderTime;
        std::string output;
        // The render thread this state started, if any; a reset forgets it without stopping it.
        std::jthread* renderTask = nullptr;
    };

    void update(Counter counter, bool add, std::int64_t value, bool render);
    void renderIfEnabled(bool render);
    void renderLoop(std::stop_token stop, double intervalSeconds);

    // The helpers below run with the mutex held.
    void resetCurrentTask(State& state) const;
    void calculateSizeSpeed(State& state, std::int64_t now) const;
    std::string sizeSpeed(const State& state, std::int64_t now) const;
    std::string draw(const State& state, int detail) const;
    std::string draw(const State& state) const;
    void render(State& state);
    void displayText(const std::string& text, State& state, const std::string& terminating);
    void finish(State& state, bool clearScreen);

    void display(const std::string& text);
    std::optional<std::int64_t> terminalColumns() const;
    std::size_t visibleLength(const std::string& text) const;
    bool redrawsInPlace() const { return config_.outputMode != ProgressConfig::OutputMode::plain; }

    const ProgressConfig config_;
    const Clock clock_;
    const TerminalWidth terminalWidth_;
    const std::optional<int> term_;

    mutable std::mutex mutex_;
    State state_;
    // Every render thread ever started, so the destructor can stop and join those a reset let go on.
    std::list<std::jthread> renderThreads_;

    std::mutex termMutex_;
    std::mutex sleepMutex_;
    std::condition_variable_any sleeper_;
};

} // namespace TerminalProgress
