/*
 * Reads an event's payload by type, giving an empty text or zero when it holds the other kind
 * instead of throwing.
 */
#include "TerminalProgress/ProgressUpdateEvent.h"

namespace TerminalProgress {

const std::string& ProgressUpdateEvent::text() const {
    static const std::string none;
    const auto* text = std::get_if<std::string>(&payload_);
    return text ? *text : none;
}

std::int64_t ProgressUpdateEvent::count() const {
    const auto* count = std::get_if<std::int64_t>(&payload_);
    return count ? *count : 0;
}

} // namespace TerminalProgress
