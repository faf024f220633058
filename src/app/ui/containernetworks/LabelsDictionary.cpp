/*
 * Parses label rows one at a time into a map; a malformed row is skipped without a report.
 */
#include "app/ui/containernetworks/LabelsDictionary.h"

#include "app/base/UnicodeText.h"

#include <string_view>

namespace pallinor {

ContainerBackend::Labels labelsDictionary(const std::vector<std::string>& rows) {
    ContainerBackend::Labels labels;
    for (const std::string& row : rows) {
        const std::string text = trimmingBlanks(row);
        const std::size_t keyStart = text.find_first_not_of('=');
        if (keyStart == std::string::npos) {
            continue;
        }
        // For "==a=b=c", keyStart is 2 and split is 3, giving a: "b=c". For "a=", split + 1 equals
        // the size, so nothing is added.
        const std::size_t split = text.find('=', keyStart);
        if (split == std::string::npos || split + 1 == text.size()) {
            continue;
        }
        std::string key = trimmingBlanks(std::string_view(text).substr(keyStart, split - keyStart));
        // Reached by "= =x", whose key is one blank.
        if (key.empty()) {
            continue;
        }
        labels[std::move(key)] = trimmingBlanks(std::string_view(text).substr(split + 1));
    }
    return labels;
}

} // namespace pallinor
