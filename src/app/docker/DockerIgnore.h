// DockerIgnore: the exclusion patterns of a build context's ".dockerignore", matched as the docker command line
// matches them: one pattern a line, "#" lines and blank lines skipped, "!" re-includes, a leading "/" and "./"
// dropped, paths cleaned; "*" and "?" stay within one path component, "**" spans any number of them, and a
// pattern that matches a folder excludes everything below it. The last matching pattern decides.
// Immutable after construction, so it may be shared between threads. Never fails: a pattern that cannot be
// compiled matches nothing.
//   DockerIgnore ignore = DockerIgnore::parse("secrets/\n*.log\n!keep.log\n");
//   ignore.excludes("secrets/id_rsa");   // true
#pragma once

#include "app/base/TextPattern.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pallinor {

class DockerIgnore {
public:
    static DockerIgnore parse(std::string_view fileText);

    // `relativePath` is "/"-separated and relative to the context, as the archive names it.
    bool excludes(std::string_view relativePath) const;
    // True when some "!" pattern might re-include a path below an excluded folder, so the folder is walked.
    bool hasExceptions() const { return hasExceptions_; }

private:
    struct Pattern {
        std::optional<TextPattern> expression; // none when the pattern could not be compiled
        bool exception = false;
    };

    std::vector<Pattern> patterns_;
    bool hasExceptions_ = false;
};

} // namespace pallinor
