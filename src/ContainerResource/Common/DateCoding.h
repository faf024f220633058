// DateCoding: how the records write their dates. The container services read and write seconds since
// 2001-01-01T00:00:00Z as a JSON number, the default and the only coding readers take; the services backend
// shows a row's raw JSON with ISO 8601 UTC text without fraction instead. Writers pass the coding down to the
// records they nest. Pure functions.
//   ObjectWriter().set("creationDate", dateJSON(creationDate, coding));
//   const Date created = readDate(reader.required<ValueReader>("creationDate"));
#pragma once

#include "app/base/Date.h"
#include "app/base/Json.h"
#include "app/base/JsonReader.h"

#include <optional>
#include <string_view>

namespace ContainerResource {

enum class DateCoding { secondsSinceReferenceDate, iso8601 };

pallinor::Json dateJSON(pallinor::Date date, DateCoding coding);
// None for none, so an absent date is left out of the record.
std::optional<pallinor::Json> optionalDateJSON(const std::optional<pallinor::Date>& date,
                                               DateCoding coding = DateCoding::secondsSinceReferenceDate);
pallinor::Date readDate(const pallinor::ValueReader& value);
// Absent or null gives none.
std::optional<pallinor::Date> readOptionalDate(const pallinor::ObjectReader& reader, std::string_view key);

// A list of records written with one coding.
template<class Record>
pallinor::Json listJSON(const std::vector<Record>& records, DateCoding coding) {
    pallinor::Json array = pallinor::Json::array();
    for (const Record& record : records) {
        array.push_back(record.toJSON(coding));
    }
    return array;
}

} // namespace ContainerResource
