/*
 * Filters the output line by line through a TextMatcher, then tests the kept text for JSON, so
 * token positions refer to the filtered text and not to the raw output.
 */
#include "app/ui/panels/CommandOutputColoring.h"

#include "app/ui/text/TextMatcher.h"

namespace pallinor {

CommandOutputShown commandOutputShown(std::string_view output, std::string_view query, const std::string& locale) {
    CommandOutputShown shown;
    const TextMatcher matcher(query, locale);
    if (matcher.isEmpty()) {
        shown.text = output;
    } else {
        bool first = true;
        std::size_t start = 0;
        // With `<=`, "a\n" (size 2) gives "a" and then an empty last line at start 2; npos is
        // clamped to the size, so start becomes 3 and the loop ends.
        while (start <= output.size()) {
            const std::size_t end = std::min(output.find('\n', start), output.size());
            const std::string_view line = output.substr(start, end - start);
            if (matcher.matches(line)) {
                if (!first) {
                    shown.text += '\n';
                }
                shown.text += line;
                first = false;
            }
            start = end + 1;
        }
    }
    if (looksLikeJSON(shown.text)) {
        shown.tokens = jsonTokens(shown.text);
    }
    return shown;
}

} // namespace pallinor
