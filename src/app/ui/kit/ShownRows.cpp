/*
 * Converts between lines and screen rows using running totals of extra rows. Both directions
 * search wrapped_ by bisection, which works because push and pop keep it sorted by line.
 */
#include "app/ui/kit/ShownRows.h"

#include <algorithm>

namespace pallinor {

void ShownRows::push(std::uint32_t rows) {
    if (rows > 1) {
        const std::uint32_t before = wrapped_.empty() ? 0 : wrapped_.back().extraRows;
        wrapped_.push_back({static_cast<std::uint32_t>(count_), before + rows - 1});
    }
    ++count_;
}

void ShownRows::pop() {
    --count_;
    // count_ is already lowered and so equals the index of the removed line.
    if (!wrapped_.empty() && wrapped_.back().line == count_) {
        wrapped_.pop_back();
    }
}

void ShownRows::clear() {
    wrapped_.clear();
    count_ = 0;
}

std::uint32_t ShownRows::extraThrough(std::size_t line) const {
    const auto after = std::upper_bound(wrapped_.begin(), wrapped_.end(), line,
                                        [](std::size_t at, const Wrapped& wrapped) { return at < wrapped.line; });
    return after == wrapped_.begin() ? 0 : std::prev(after)->extraRows;
}

std::uint32_t ShownRows::begin(std::size_t line) const {
    return line == 0 ? 0 : end(line - 1);
}

std::uint32_t ShownRows::end(std::size_t line) const {
    return static_cast<std::uint32_t>(line) + 1 + extraThrough(line);
}

std::size_t ShownRows::lineAt(std::uint32_t row) const {
    // The first wrapped line that starts after the row; past the one before it, every line takes one row.
    std::size_t low = 0;
    std::size_t high = wrapped_.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        const std::uint32_t start = wrapped_[middle].line + (middle == 0 ? 0 : wrapped_[middle - 1].extraRows);
        if (start <= row) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    std::size_t line = row;
    if (low > 0) {
        const Wrapped& last = wrapped_[low - 1];
        const std::uint32_t lastEnd = last.line + 1 + last.extraRows;
        line = row < lastEnd ? last.line : std::size_t{last.line} + 1 + (row - lastEnd);
    }
    return std::min(line, count_);
}

} // namespace pallinor
