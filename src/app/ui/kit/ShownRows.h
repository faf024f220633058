// ShownRows: the rows that each shown line of the log view takes on screen, in order, kept sparsely: only the lines
// that wrap onto more than one row are stored, each with the extra rows of it and of every wrapped line before it,
// so a long log whose lines fit the width costs nothing per line. Lines are added and taken back at the end only.
// Not thread-safe.
//   ShownRows rows;
//   rows.push(1); rows.push(3);          // two lines: rows 0, and 1 to 3
//   rows.lineAt(2);                      // 1
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pallinor {

class ShownRows {
public:
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // Adds a line of `rows` rows (at least one).
    void push(std::uint32_t rows);
    // Takes back the last line.
    void pop();
    void clear();

    // The first row of the line and the row after its last one.
    std::uint32_t begin(std::size_t line) const;
    std::uint32_t end(std::size_t line) const;
    std::uint32_t total() const { return count_ == 0 ? 0 : end(count_ - 1); }
    // The line holding `row`: the first whose end lies after it, or size() when none does.
    std::size_t lineAt(std::uint32_t row) const;

private:
    struct Wrapped {
        std::uint32_t line;
        std::uint32_t extraRows; // beyond one a line, of this line and every wrapped one before it
    };
    // The extra rows of the wrapped lines up to and including `line`.
    std::uint32_t extraThrough(std::size_t line) const;

    std::vector<Wrapped> wrapped_;
    std::size_t count_ = 0;
};

} // namespace pallinor
