/*
 * Converts dates to JSON and back; the readers undo only the numeric form.
 */
#include "ContainerResource/Common/DateCoding.h"

namespace ContainerResource {

pallinor::Json dateJSON(pallinor::Date date, DateCoding coding) {
    if (coding == DateCoding::iso8601) {
        return date.iso8601(pallinor::Iso8601Fraction::none);
    }
    // One day after the reference date, 2001-01-02T00:00:00Z, is written as 86400.
    return date.timeIntervalSinceReferenceDate();
}

std::optional<pallinor::Json> optionalDateJSON(const std::optional<pallinor::Date>& date, DateCoding coding) {
    if (!date) {
        return std::nullopt;
    }
    return dateJSON(*date, coding);
}

pallinor::Date readDate(const pallinor::ValueReader& value) {
    return pallinor::Date::sinceReferenceDate(value.read<double>());
}

std::optional<pallinor::Date> readOptionalDate(const pallinor::ObjectReader& reader, std::string_view key) {
    // Tests whether a number is present, not its value, so 0 gives the reference date itself and
    // not none.
    if (const std::optional<double> seconds = reader.optional<double>(key)) {
        return pallinor::Date::sinceReferenceDate(*seconds);
    }
    return std::nullopt;
}

} // namespace ContainerResource
