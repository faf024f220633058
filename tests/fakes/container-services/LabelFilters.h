// LabelFilters: the fake API server's label filters of a container list: each filter value is a PCRE2 pattern
// searched for in the container's label of that key (a missing label is the empty text), so a negative lookahead
// such as "^(?!machine$)" excludes one value. The patterns are compiled once, before any container is looked at.
//   const LabelFilters filters(listFilters["labels"]);
//   if (filters.match(snapshot["configuration"]["labels"])) ...
#pragma once

#include "app/base/Json.h"

#include <memory>
#include <string>
#include <vector>

namespace fakeservices {

class LabelFilters {
public:
    // Throws ContainerRuntimeError invalidArgument "invalid label filter <pattern>: <reason>".
    explicit LabelFilters(const pallinor::Json& filters);
    ~LabelFilters();
    LabelFilters(const LabelFilters&) = delete;
    LabelFilters& operator=(const LabelFilters&) = delete;

    bool match(const pallinor::Json& labels) const;

private:
    struct Pattern;
    std::vector<std::unique_ptr<Pattern>> patterns_;
};

} // namespace fakeservices
