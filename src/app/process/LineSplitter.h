// LineSplitter: cuts a stream of text chunks into whole lines, whatever the chunk boundaries. A line ends at
// "\n", which is dropped; a "\r" before it stays at the end of the line, as the Docker Engine's streams want
// it (a progress line rewritten in place). One splitter per stream; not thread-safe.
//   LineSplitter lines;
//   for (std::string& line : lines.push(chunk)) show(line);
//   if (auto last = lines.finish()) show(*last);
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pallinor {

class LineSplitter {
public:
    std::vector<std::string> push(std::string_view text);
    // The unterminated last line, when there is one.
    std::optional<std::string> finish();

private:
    std::string partial_;
};

} // namespace pallinor
