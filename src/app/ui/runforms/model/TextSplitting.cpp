/*
 * Cuts text into views without copying it, so the text must outlive the pieces.
 */
#include "app/ui/runforms/model/TextSplitting.h"

namespace pallinor {

std::vector<std::string_view> splitAtEvery(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    // The rest after the last separator is added even when empty, so "a," gives {"a", ""} and the
    // result is never empty.
    pieces.push_back(text.substr(start));
    return pieces;
}

std::vector<std::string_view> splitAtFirst(std::string_view text, char separator) {
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos) {
        return {text};
    }
    return {text.substr(0, at), text.substr(at + 1)};
}

} // namespace pallinor
