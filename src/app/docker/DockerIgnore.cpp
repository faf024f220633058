/*
 * Compiles each line of the ignore text into a whole-path expression, then judges paths by running
 * through these in file order. Parsing trims a line, takes off its "!", cleans the rest and
 * translates it to a regular expression. A judgement starts from "not excluded" and flips with
 * each pattern that matches, so the order of patterns_ must stay that of the file.
 */
#include "app/docker/DockerIgnore.h"

#include "app/base/FilePath.h"
#include "app/base/UnicodeText.h"

#include <stdexcept>

namespace pallinor {
namespace {

// filepath.Clean as docker applies it: the lexical normal form, "." for nothing, no leading "/".
std::string cleanedPattern(std::string_view text) {
    std::string cleaned = FilePath(text).lexicallyNormalized().string();
    // A lone "/" is kept, as removing its slash would leave nothing.
    if (cleaned.size() > 1 && cleaned.front() == '/') {
        cleaned.erase(0, 1);
    }
    return cleaned.empty() ? std::string(".") : cleaned;
}

// Docker's translation of a pattern into a regular expression.
std::string regularExpression(std::string_view pattern) {
    std::string expression;
    for (std::size_t index = 0; index < pattern.size(); ++index) {
        const char character = pattern[index];
        if (character == '*') {
            if (index + 1 < pattern.size() && pattern[index + 1] == '*') {
                ++index;
                if (index + 1 < pattern.size() && pattern[index + 1] == '/') {
                    ++index; // "**/" is "**"
                }
                expression.append(index + 1 == pattern.size() ? ".*" : "(.*/)?");
            } else {
                expression.append("[^/]*");
            }
        } else if (character == '?') {
            expression.append("[^/]");
        } else if (character == '\\') {
            // The backslash and the character after it are copied as a pair, so "\*" stays a
            // literal star and isn't translated.
            expression.push_back('\\');
            if (index + 1 < pattern.size()) {
                expression.push_back(pattern[++index]);
            }
        } else if (std::string_view(".+()|{}$^").find(character) != std::string_view::npos) {
            expression.push_back('\\');
            expression.push_back(character);
        } else {
            expression.push_back(character);
        }
    }
    return expression;
}

bool matches(const std::optional<TextPattern>& expression, std::string_view path) {
    return expression && expression->matchesWhole(path);
}

} // namespace

DockerIgnore DockerIgnore::parse(std::string_view fileText) {
    DockerIgnore ignore;
    std::size_t start = 0;
    // With "<=" a final newline yields one more, empty line, which is skipped below. The last line
    // sets start past the end, which stops the loop.
    while (start <= fileText.size()) {
        std::size_t end = fileText.find('\n', start);
        if (end == std::string_view::npos) {
            end = fileText.size();
        }
        const std::string_view rawLine = fileText.substr(start, end - start);
        start = end + 1;
        // Trimming comes before the tests, so an indented "#" line is a comment too and the "\r"
        // of a Windows line end is gone.
        std::string line = trimmingWhitespaceAndNewlines(rawLine);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        Pattern pattern;
        if (line.front() == '!') {
            pattern.exception = true;
            line = trimmingWhitespaceAndNewlines(std::string_view(line).substr(1));
            if (line.empty()) {
                continue;
            }
        }
        try {
            pattern.expression.emplace(regularExpression(cleanedPattern(line)));
        } catch (const std::invalid_argument&) {
            // The pattern is kept without an expression and matches nothing; the other lines still
            // count.
            pattern.expression.reset();
        }
        ignore.hasExceptions_ = ignore.hasExceptions_ || pattern.exception;
        ignore.patterns_.push_back(std::move(pattern));
    }
    return ignore;
}

bool DockerIgnore::excludes(std::string_view relativePath) const {
    // The path itself or any folder above it, as docker's MatchesOrParentMatches.
    std::vector<std::string_view> parents;
    // Collects the folders above the path: "a/b/c" gives "a" and "a/b". They are views into
    // relativePath and live only for this call.
    for (std::size_t slash = relativePath.find('/'); slash != std::string_view::npos;
         slash = relativePath.find('/', slash + 1)) {
        parents.push_back(relativePath.substr(0, slash));
    }
    bool excluded = false;
    for (const Pattern& pattern : patterns_) {
        // A plain pattern matters only while the path is included, and a "!" pattern only while it
        // is excluded. With "logs" and "!logs/keep.txt", "logs/keep.txt" is first excluded through
        // its parent and then taken back, while "logs/a.txt" stays excluded.
        if (pattern.exception != excluded) {
            continue; // it could not change the outcome
        }
        bool matched = matches(pattern.expression, relativePath);
        for (std::size_t index = 0; !matched && index < parents.size(); ++index) {
            matched = matches(pattern.expression, parents[index]);
        }
        if (matched) {
            excluded = !pattern.exception;
        }
    }
    return excluded;
}

} // namespace pallinor
