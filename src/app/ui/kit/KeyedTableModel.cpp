/*
 * Turns ids that may repeat into keys that tell the repeats apart, and packs ascending row numbers
 * into runs a table model can announce together.
 */
#include "app/ui/kit/KeyedTableModel.h"

#include <unordered_map>

namespace pallinor {

std::vector<std::string> keyedRowKeys(const std::vector<std::string_view>& ids) {
    std::unordered_map<std::string_view, int> seen;
    std::vector<std::string> keys;
    keys.reserve(ids.size());
    for (const std::string_view id : ids) {
        int& count = seen[id];
        std::string key(id);
        if (count > 0) {
            // The ids a, a, b give a, then a followed by NUL and 1, then b.
            key.push_back('\0');
            key.append(std::to_string(count));
        }
        ++count;
        keys.push_back(std::move(key));
    }
    return keys;
}

std::vector<std::pair<int, int>> consecutiveRuns(const std::vector<int>& ascending) {
    std::vector<std::pair<int, int>> runs;
    for (const int value : ascending) {
        // 3, 4, 7 gives (3, 4) and (7, 7).
        if (!runs.empty() && runs.back().second + 1 == value) {
            runs.back().second = value;
        } else {
            runs.emplace_back(value, value);
        }
    }
    return runs;
}

} // namespace pallinor
