/*
 * Draws a one-line progress display from counters that any thread may update. Events and setters
 * change state_ under mutex_, then may redraw at once; start() adds a background thread that
 * redraws at an interval. Both ways go through render(), which picks the longest line that fits
 * the terminal, and displayText(), which adds the control sequences before display() writes.
 * finish() marks the state finished under the same lock, so no frame follows its last line, and
 * the destructor joins the threads. Methods that take a State& expect the caller to hold the lock
 * when that is state_.
 */
#include "TerminalProgress/ProgressBar.h"

#include "Cofferly/TerminalDevice.h"
#include "TerminalProgress/ProgressFormatting.h"
#include "app/base/QuietWrite.h"
#include "app/base/UnicodeText.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <sys/resource.h>
#include <unistd.h>

namespace TerminalProgress {

namespace {

constexpr std::int64_t nanosecondsPerSecond = 1'000'000'000;
// Inclusive: with ignoreSmallSize set, a total of exactly 1,048,576 bytes still counts as small.
constexpr std::int64_t smallSizeLimit = 1'048'576;
// Each level of draw() leaves out more: 1 drops the speed, 2 the size, 3 the item counts, 4 the
// time and 5 the descriptions. Spinner, task count, percent and bar do not depend on the level.
constexpr int lastDetailLevel = 6;

// Strings in one source file are initialised in order of definition, so this one must stay above
// the sequences built from it.
const std::string escape = "\x1b";
const std::string cyan = escape + "[36m";
const std::string green = escape + "[32m";
const std::string yellow = escape + "[33m";
const std::string bold = escape + "[1m";
const std::string dim = escape + "[2m";
const std::string resetColour = escape + "[0m";
const std::string eraseToEndOfLine = escape + "[K";
const std::string cursorUp = escape + "[1A";
const std::string hideCursor = escape + "[?25l";
const std::string showCursor = escape + "[?25h";

// The steady clock does not jump when the wall clock is set. Its zero point is arbitrary, so only
// differences between two readings mean anything.
std::int64_t monotonicNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A failed size query becomes an empty width, which draw() takes as no limit on the line.
std::optional<std::int64_t> windowColumns(int descriptor) {
    try {
        return Cofferly::TerminalDevice(descriptor).size().width;
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

// The text without its colour sequences: ESC "[", digits and semicolons, one ASCII letter.
std::string withoutColourSequences(const std::string& text) {
    std::string plain;
    std::size_t index = 0;
    while (index < text.size()) {
        if (text[index] == '\x1b' && index + 1 < text.size() && text[index + 1] == '[') {
            std::size_t end = index + 2;
            while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == ';')) {
                ++end;
            }
            if (end < text.size() &&
                ((text[end] >= 'a' && text[end] <= 'z') || (text[end] >= 'A' && text[end] <= 'Z'))) {
                index = end + 1;
                continue;
            }
        }
        // An ESC that does not open a complete sequence, such as one cut off by the end of the
        // text, is kept as an ordinary character.
        plain += text[index++];
    }
    return plain;
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        text += (index == 0 ? "" : separator) + parts[index];
    }
    return text;
}

// A zero or negative count gives an empty string, which displayText() relies on.
std::string repeated(const std::string& text, std::int64_t count) {
    std::string result;
    for (std::int64_t index = 0; index < count; ++index) {
        result += text;
    }
    return result;
}

} // namespace

// An empty clock or width callback is replaced by the real one, so callers can supply fixed values
// instead. term_ is worked out from config_, so config_ must be declared before it. When term_
// stays empty, display() drops its text, while plain mode keeps the descriptor even if it is a
// file or pipe.
ProgressBar::ProgressBar(ProgressConfig config, Clock clock, TerminalWidth terminalWidth)
    : config_(std::move(config))
    , clock_(clock ? std::move(clock) : Clock(monotonicNow))
    , terminalWidth_(terminalWidth ? std::move(terminalWidth) : TerminalWidth(windowColumns))
    // A redraw in place is only ever written to a terminal.
    , term_(config_.outputMode == ProgressConfig::OutputMode::plain || isatty(config_.terminal) == 1
                ? std::optional<int>(config_.terminal)
                : std::nullopt) {
    state_.description = config_.initialDescription;
    state_.itemsName = config_.initialItemsName;
    state_.totalTasks = config_.initialTotalTasks;
    state_.totalItems = config_.initialTotalItems;
    state_.totalSize = config_.initialTotalSize;
    state_.startTime = clock_();
    // The cursor stays hidden until finish() or clearAndResetCursor() shows it again; the
    // destructor writes nothing, so one of them has to run first.
    if (redrawsInPlace()) {
        display(hideCursor);
    }
}

// The threads are moved out under the lock but joined after it is released, when the local list is
// destroyed; joining under mutex_ would deadlock with a renderLoop() waiting for it. Stop is
// requested on all of them before the first join, so their waits end together and not one after
// another. The join comes before the members that the loops use are destroyed.
ProgressBar::~ProgressBar() {
    std::list<std::jthread> threads;
    {
        std::lock_guard lock(mutex_);
        threads.swap(renderThreads_);
    }
    for (std::jthread& thread : threads) {
        thread.request_stop();
    }
}

// Applies a batch in order, but each event takes the lock for itself, so a redraw by the
// background thread can fall between two events of one batch. Custom events change nothing here.
void ProgressBar::handler(const std::vector<ProgressUpdateEvent>& events) {
    using Kind = ProgressUpdateEvent::Kind;
    for (const ProgressUpdateEvent& event : events) {
        switch (event.kind) {
        case Kind::setDescription:
            setDescription(event.text);
            break;
        case Kind::setSubDescription:
            setSubDescription(event.text);
            break;
        case Kind::setItemsName:
            setItemsName(event.text, true);
            break;
        case Kind::addTasks:
        case Kind::setTasks:
            // Add and set kinds share a branch; the comparison tells update() whether the value is
            // a difference or the new count.
            update(Counter::tasks, event.kind == Kind::addTasks, event.value, true);
            break;
        case Kind::addTotalTasks:
        case Kind::setTotalTasks:
            update(Counter::totalTasks, event.kind == Kind::addTotalTasks, event.value, true);
            break;
        case Kind::addItems:
        case Kind::setItems:
            update(Counter::items, event.kind == Kind::addItems, event.value, true);
            break;
        case Kind::addTotalItems:
        case Kind::setTotalItems:
            update(Counter::totalItems, event.kind == Kind::addTotalItems, event.value, true);
            break;
        case Kind::addSize:
        case Kind::setSize:
            update(Counter::size, event.kind == Kind::addSize, event.value, true);
            break;
        case Kind::addTotalSize:
        case Kind::setTotalSize:
            update(Counter::totalSize, event.kind == Kind::addTotalSize, event.value, true);
            break;
        case Kind::custom:
            break;
        }
    }
}

// A new description begins a new task: item and size progress start over and the task count goes
// up by one, so "[1/3]" becomes "[2/3]". It does not redraw; the text appears with the next frame.
void ProgressBar::setDescription(std::string description) {
    std::lock_guard lock(mutex_);
    resetCurrentTask(state_);
    state_.description = std::move(description);
    state_.subDescription.clear();
    state_.tasks += 1;
}

void ProgressBar::setSubDescription(std::string subDescription) {
    std::lock_guard lock(mutex_);
    // The reset comes first because it drops the sub-description; done afterwards it would erase
    // the new one.
    resetCurrentTask(state_);
    state_.subDescription = std::move(subDescription);
}

// The inner scope releases mutex_ before renderIfEnabled(), which takes it again.
void ProgressBar::setItemsName(std::string itemsName, bool render) {
    {
        std::lock_guard lock(mutex_);
        state_.itemsName = std::move(itemsName);
    }
    renderIfEnabled(render);
}

// This and the setters after it only name a counter and say whether to add or replace; update()
// holds the shared logic.
void ProgressBar::addTasks(std::int64_t count, bool render) {
    update(Counter::tasks, true, count, render);
}
void ProgressBar::setTasks(std::int64_t count, bool render) {
    update(Counter::tasks, false, count, render);
}
void ProgressBar::addTotalTasks(std::int64_t count, bool render) {
    update(Counter::totalTasks, true, count, render);
}
void ProgressBar::setTotalTasks(std::int64_t count, bool render) {
    update(Counter::totalTasks, false, count, render);
}
void ProgressBar::addItems(std::int64_t count, bool render) {
    update(Counter::items, true, count, render);
}
void ProgressBar::setItems(std::int64_t count, bool render) {
    update(Counter::items, false, count, render);
}
void ProgressBar::addTotalItems(std::int64_t count, bool render) {
    update(Counter::totalItems, true, count, render);
}
void ProgressBar::setTotalItems(std::int64_t count, bool render) {
    update(Counter::totalItems, false, count, render);
}
void ProgressBar::addSize(std::int64_t bytes, bool render) {
    update(Counter::size, true, bytes, render);
}
void ProgressBar::setSize(std::int64_t bytes, bool render) {
    update(Counter::size, false, bytes, render);
}
void ProgressBar::addTotalSize(std::int64_t bytes, bool render) {
    update(Counter::totalSize, true, bytes, render);
}
void ProgressBar::setTotalSize(std::int64_t bytes, bool render) {
    update(Counter::totalSize, false, bytes, render);
}

// Changes one counter under the lock, then releases it, since both renderIfEnabled() and
// checkIfFinished() lock for themselves.
void ProgressBar::update(Counter counter, bool add, std::int64_t value, bool render) {
    {
        std::lock_guard lock(mutex_);
        const auto apply = [&](std::int64_t& field) {
            field = add ? field + value : value;
        };
        const auto applyTotal = [&](std::optional<std::int64_t>& total) {
            // Adding to an unknown total counts from 0, so adding 5 to none makes a total of 5.
            total = add ? total.value_or(0) + value : value;
        };
        switch (counter) {
        case Counter::tasks:
            apply(state_.tasks);
            break;
        case Counter::totalTasks:
            applyTotal(state_.totalTasks);
            break;
        case Counter::items:
            apply(state_.items);
            break;
        case Counter::totalItems:
            applyTotal(state_.totalItems);
            break;
        case Counter::size:
            apply(state_.size);
            // The speed sample is taken under the same lock as the new size, so the two belong
            // together.
            calculateSizeSpeed(state_, clock_());
            break;
        case Counter::totalSize:
            applyTotal(state_.totalSize);
            break;
        }
    }
    renderIfEnabled(render);
    // Only setting the task count outright can end the bar by itself. Added tasks, items and sizes
    // do not, even when they reach their totals.
    if (counter == Counter::tasks && !add) {
        checkIfFinished();
    }
}

void ProgressBar::renderIfEnabled(bool render) {
    if (render && term_ && !config_.disableProgressUpdates) {
        std::lock_guard lock(mutex_);
        // The bool parameter hides the method of the same name, hence the explicit this.
        this->render(state_);
    }
}

// Finishes the bar when every total above 0 is matched exactly by its counter. Totals that are
// absent or 0 are passed over, and with none left the bar stays open. Tasks at 3 of 3 with size at
// 50 of 100 do not finish it. The state is copied so that the lock is free again when finish()
// takes it.
void ProgressBar::checkIfFinished() {
    State copy;
    {
        std::lock_guard lock(mutex_);
        copy = state_;
    }
    bool anyTotal = false;
    bool allReached = true;
    const auto check = [&](std::int64_t counter, const std::optional<std::int64_t>& total) {
        if (total && *total > 0) {
            anyTotal = true;
            allReached = allReached && counter == *total;
        }
    };
    check(copy.tasks, copy.totalTasks);
    check(copy.items, copy.totalItems);
    check(copy.size, copy.totalSize);
    if (anyTotal && allReached) {
        finish(false);
    }
}

// A second call does nothing while renderTask is set. The threads sit in a list because its
// elements keep their addresses as it grows, so renderTask stays valid.
void ProgressBar::start(double intervalSeconds) {
    std::lock_guard lock(mutex_);
    if (state_.renderTask != nullptr) {
        return;
    }
    renderThreads_.emplace_back([this, intervalSeconds](std::stop_token stop) { renderLoop(stop, intervalSeconds); });
    state_.renderTask = &renderThreads_.back();
}

void ProgressBar::renderLoop(std::stop_token stop, double intervalSeconds) {
    // Utility priority: redrawing never competes with the work it reports.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    // Converted to whole nanoseconds: 0.5 seconds gives 500,000,000.
    const std::chrono::nanoseconds pause(static_cast<std::int64_t>(intervalSeconds * 1e9));
    while (true) {
        {
            std::lock_guard lock(mutex_);
            // Checked under the lock that finish() holds while it sets the flag, so a frame is
            // drawn either before the final line or not at all. The flag alone also ends the loop,
            // without a stop request.
            if (state_.finished || stop.stop_requested()) {
                return;
            }
            render(state_);
            state_.iteration += 1;
        }
        std::unique_lock sleepLock(sleepMutex_);
        // The predicate is constantly false, so only the timeout or a stop request ends the wait,
        // and a stop ends it at once. It uses its own mutex so that updates are not held up while
        // the thread sleeps.
        sleeper_.wait_for(sleepLock, stop, pause, [] { return false; });
        if (stop.stop_requested()) {
            return;
        }
    }
}

void ProgressBar::finish(bool clearScreen) {
    std::lock_guard lock(mutex_);
    finish(state_, clearScreen);
}

// The first call wins and later ones return without writing. It asks the render thread to stop but
// does not join it: the caller holds mutex_, which that thread may be waiting for.
void ProgressBar::finish(State& state, bool clearScreen) {
    if (state.finished) {
        return;
    }
    // Set before draw() runs, because draw() reads it to show the done icon, 100% and a full bar.
    state.finished = true;
    if (state.renderTask != nullptr) {
        state.renderTask->request_stop();
    }
    // An explicit clear wipes the line whatever the configuration says. Otherwise clearOnFinish
    // wipes it, disabled updates alone leave no output, and the remaining case draws the final
    // line with a newline so that later output starts below it.
    if (clearScreen) {
        displayText("", state, "\r");
    } else if (config_.disableProgressUpdates || config_.clearOnFinish) {
        if (config_.clearOnFinish) {
            displayText("", state, "\r");
        }
    } else {
        displayText(draw(state), state, "\n");
    }
    if (redrawsInPlace()) {
        resetCursor();
    }
}

bool ProgressBar::isFinished() const {
    std::lock_guard lock(mutex_);
    return state_.finished;
}

// Starts over from a new State with a new start time, so elapsed time and average speed count from
// here.
void ProgressBar::reset() {
    std::lock_guard lock(mutex_);
    state_ = State{};
    state_.description = config_.initialDescription;
    state_.startTime = clock_();
}

void ProgressBar::resetCurrentTask() {
    std::lock_guard lock(mutex_);
    resetCurrentTask(state_);
}

// Keeps the description, items name, task counts and start time; everything else returns to
// State's defaults. Elapsed time therefore runs across all tasks, while items, sizes and speed
// samples belong to the current one.
void ProgressBar::resetCurrentTask(State& state) const {
    State fresh;
    fresh.description = std::move(state.description);
    fresh.itemsName = std::move(state.itemsName);
    fresh.tasks = state.tasks;
    fresh.totalTasks = state.totalTasks;
    fresh.startTime = state.startTime;
    state = std::move(fresh);
}

void ProgressBar::clear() {
    std::lock_guard lock(mutex_);
    displayText("", state_, "\r");
}

void ProgressBar::clearAndResetCursor() {
    std::lock_guard lock(mutex_);
    displayText("", state_, "\r");
    if (redrawsInPlace()) {
        resetCursor();
    }
}

void ProgressBar::resetCursor() {
    display(showCursor);
}

// Takes a speed sample at most once per speedInterval, so that the figure does not flicker. With
// an interval of 1 s and a sample at 10 s and 5 MB, an update at 10.4 s is skipped, and one at
// 11.5 s and 8 MB measures 3 MB over 1.5 s. The first sample is measured from the start time.
void ProgressBar::calculateSizeSpeed(State& state, std::int64_t now) const {
    if (state.sizeUpdateTime && *state.sizeUpdateTime >= now - state.speedInterval) {
        return;
    }
    const std::int64_t delta = state.size - state.sizeUpdateValue;
    state.sizeUpdateSpeed = formattedSizeSpeed(delta, state.sizeUpdateTime.value_or(state.startTime), now);
    state.sizeUpdateTime = now;
    state.sizeUpdateValue = state.size;
}

// A sample counts for two intervals: with 1 s, one taken at 10 s is shown until just before 12 s.
// After that the transfer has stalled, and the speed is computed for 0 bytes.
std::string ProgressBar::sizeSpeed(const State& state, std::int64_t now) const {
    std::optional<std::string> speed;
    if (!state.sizeUpdateTime || *state.sizeUpdateTime > now - 2 * state.speedInterval) {
        speed = state.sizeUpdateSpeed;
    } else {
        speed = formattedSizeSpeed(0, state.startTime, now);
    }
    // Without a sample yet, the average since the start.
    return speed ? *speed : formattedSizeSpeed(state.size, state.startTime, now);
}

// Builds the line from left to right at one detail level, as components joined by single spaces.
// The order matters, because the bar's width depends on what stands before it.
std::string ProgressBar::draw(const State& state, int detail) const {
    const bool colour = config_.outputMode == ProgressConfig::OutputMode::color;
    const auto paint = [colour](const std::string& code, const std::string& text) {
        return colour ? code + text + resetColour : text;
    };
    const ProgressTheme& theme = *config_.theme;
    const std::int64_t now = clock_();
    std::vector<std::string> components;

    if (config_.showSpinner && !config_.showProgressBar) {
        components.push_back(state.finished
                                 ? paint(green, theme.done())
                                 : paint(cyan, theme.getSpinnerIcon(static_cast<std::uint64_t>(state.iteration))));
    }
    if (config_.showTasks && state.totalTasks) {
        // The count is capped at the total, so 4 tasks of 3 show as "[3/3]".
        components.push_back(paint(cyan, "[" + std::to_string(std::min(state.tasks, *state.totalTasks)) + "/" +
                                             std::to_string(*state.totalTasks) + "]"));
    }
    if (detail <= 4 && config_.showDescription && !state.description.empty()) {
        components.push_back(paint(bold, state.description));
        if (!state.subDescription.empty()) {
            components.push_back(paint(bold, state.subDescription));
        }
    }

    // A size total takes precedence over an items total, even when it is 0; a size total of 0
    // therefore hides percent and bar although items are known.
    std::optional<std::pair<std::int64_t, std::int64_t>> basis;
    if (state.totalSize) {
        basis = {state.size, *state.totalSize};
    } else if (state.totalItems) {
        basis = {state.items, *state.totalItems};
    }
    // A small known size hides the percent, the bar and the size figures, but not the item counts.
    const bool small = config_.ignoreSmallSize && state.totalSize && *state.totalSize <= smallSizeLimit;
    // The test for a total above 0 also guards the bar's division below.
    if (basis && basis->second > 0 && !small) {
        if (config_.showPercent) {
            std::int64_t percent = 0;
            if (state.totalSize && *state.totalSize > 0) {
                // Whole-number division rounds down, so 999 of 1000 is 99%; 100% appears only once
                // the total is reached.
                percent = state.size * 100 / *state.totalSize;
            } else if (state.totalItems && *state.totalItems > 0) {
                percent = state.items * 100 / *state.totalItems;
            }
            components.push_back(state.finished
                                     ? paint(green, "100%")
                                     : paint(yellow, std::to_string(std::min<std::int64_t>(percent, 100)) + "%"));
        }
        if (config_.showProgressBar) {
            const auto before = static_cast<std::int64_t>(visibleLength(joined(components, " ")));
            // The bar gets the configured width less the columns already used and 45 more, but at
            // least 1. With width 120 and 30 columns used that leaves 45, and at 50 of 100 the bar
            // has 22 filled cells and 23 blanks. The clamp keeps both parts at 0 or more, so the
            // cast to an unsigned length cannot wrap.
            const std::int64_t width = std::max<std::int64_t>(config_.width - before - 45, 1);
            const std::int64_t filled =
                state.finished ? width : std::clamp<std::int64_t>(basis->first * width / basis->second, 0, width);
            components.push_back("|" + paint(green, repeated(theme.bar(), filled)) +
                                 std::string(static_cast<std::size_t>(width - filled), ' ') + "|");
        }
    }

    if (detail <= 2) {
        std::vector<std::string> group;
        if (config_.showItems && state.items >= 1) {
            const std::string name = state.itemsName.empty() ? "" : " " + state.itemsName;
            // A finished bar shows the total alone, and no item count when there is no total.
            if (state.finished) {
                if (state.totalItems) {
                    group.push_back(formattedNumber(*state.totalItems) + name);
                }
            } else if (!state.totalItems) {
                group.push_back(formattedNumber(state.items) + name);
            } else {
                group.push_back(formattedNumber(state.items) + " of " + formattedNumber(*state.totalItems) + name);
            }
        }
        if (!small && state.size > 0 && detail <= 1) {
            if (!state.finished) {
                if (config_.showSize) {
                    std::string size = adjustFormattedSize(formattedSize(state.size));
                    if (state.totalSize) {
                        size = combineSize(size, adjustFormattedSize(formattedSize(*state.totalSize)));
                    }
                    if (!size.empty()) {
                        group.push_back(size);
                    }
                }
                if (detail == 0 && config_.showSpeed) {
                    const std::string speed = adjustFormattedSize(sizeSpeed(state, now));
                    if (!speed.empty()) {
                        group.push_back(speed);
                    }
                }
            } else if (state.totalSize && config_.showSize) {
                group.push_back(adjustFormattedSize(formattedSize(*state.totalSize)));
            }
        }
        if (!group.empty()) {
            components.push_back(paint(dim, "(" + joined(group, ", ") + ")"));
        }
    }

    if (detail <= 3 && config_.showTime) {
        components.push_back(paint(dim, "[" + formattedTime((now - state.startTime) / nanosecondsPerSecond) + "]"));
    }
    return joined(components, " ");
}

// Tries the levels from the fullest down and returns the first line that fits. Four columns stay
// free, so 80 columns allow 76 characters, and the floor of 5 keeps the subtraction from reaching
// 0. An unknown width gets the full line.
std::string ProgressBar::draw(const State& state) const {
    const std::optional<std::int64_t> columns = terminalColumns();
    if (!columns || *columns <= 0) {
        return draw(state, 0);
    }
    const auto allowed = static_cast<std::size_t>(std::max<std::int64_t>(*columns, 5) - 4);
    for (int detail = 0; detail <= lastDetailLevel; ++detail) {
        std::string line = draw(state, detail);
        if (visibleLength(line) <= allowed) {
            return line;
        }
    }
    // Even the shortest line is too long here; it is returned anyway, and displayText() copes with
    // the wrapping.
    return draw(state, lastDetailLevel);
}

void ProgressBar::render(State& state) {
    if (!term_ || config_.disableProgressUpdates || state.finished) {
        return;
    }
    std::string terminating = "\r";
    // Plain output adds a line per frame, so it is held to one a second: after a line at 0 s, a
    // call at 0.4 s is skipped and one at 1.2 s is written. A skipped call leaves the stored time
    // alone. finish() calls displayText() directly, so its last line is not held back.
    if (!redrawsInPlace()) {
        const std::int64_t now = clock_();
        if (state.lastPlainRenderTime && now - *state.lastPlainRenderTime < nanosecondsPerSecond) {
            return;
        }
        state.lastPlainRenderTime = now;
        terminating = "\n";
    }
    displayText(draw(state), state, terminating);
}

void ProgressBar::displayText(const std::string& text, State& state, const std::string& terminating) {
    state.output = text;
    if (!redrawsInPlace()) {
        // Without redrawing there is nothing to wipe, so an empty text writes nothing and not a
        // blank line.
        if (!text.empty()) {
            display(text + terminating);
        }
        return;
    }
    std::int64_t wrappedRows = 0;
    if (terminating.ends_with("\r")) {
        const std::optional<std::int64_t> columns = terminalColumns();
        if (columns && *columns > 0) {
            // Counts the extra rows a wrapped line takes, so the cursor can go back to its first
            // row: 170 characters on 80 columns give 169 / 80 = 2 rows up, and exactly 80 give
            // none. Without this each redraw would start lower than the last. An empty text gives
            // 0 or -1, and both move nothing.
            wrappedRows = (static_cast<std::int64_t>(visibleLength(text)) - 1) / *columns;
        }
    }
    // Erasing to the end of the row removes what a longer earlier line left there.
    display(text + eraseToEndOfLine + terminating + repeated(cursorUp, wrappedRows));
}

void ProgressBar::display(const std::string& text) {
    if (!term_) {
        return;
    }
    // Callers may already hold mutex_, so termMutex_ comes second in the lock order; taking mutex_
    // while holding it could deadlock.
    std::lock_guard lock(termMutex_);
    // A failed write is dropped, and a closed pipe raises no SIGPIPE: the bar never fails or ends its caller.
    pallinor::writeQuietly(*term_, text);
    // A terminal or pipe refuses fsync; that failure is ignored like any other. Never tcdrain, which blocks on a
    // stalled terminal.
    ::fsync(*term_);
}

std::optional<std::int64_t> ProgressBar::terminalColumns() const {
    return term_ ? terminalWidth_(*term_) : std::nullopt;
}

// Counts characters as a reader sees them, so a letter with a combining accent is one. Colour
// sequences take no columns and are removed first, in the one mode where draw() adds them.
std::size_t ProgressBar::visibleLength(const std::string& text) const {
    return pallinor::graphemeClusterCount(
        config_.outputMode == ProgressConfig::OutputMode::color ? withoutColourSequences(text) : text);
}

} // namespace TerminalProgress
