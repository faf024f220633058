/*
 * Holds the unfinished end of a chunk in partial_ until a later chunk brings its newline.
 */
#include "app/process/LineSplitter.h"

#include <utility>

namespace pallinor {

std::vector<std::string> LineSplitter::push(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // "ab\ncd" returns "ab" and keeps "cd"; a following "\n" returns "cd".
    for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n', start)) {
        partial_.append(text.substr(start, end - start));
        lines.push_back(std::exchange(partial_, std::string()));
        start = end + 1;
    }
    partial_.append(text.substr(start));
    return lines;
}

std::optional<std::string> LineSplitter::finish() {
    // Text that ended in "\n" yields no extra empty line.
    if (partial_.empty()) {
        return std::nullopt;
    }
    return std::exchange(partial_, std::string());
}

} // namespace pallinor
