// prettyJSONString: the raw JSON the services backend keeps in a row or returns from an inspection: the
// resource record's own JSON form with ISO 8601 dates, pretty-printed with sorted keys; "{}" when the record
// cannot be written. Never throws.
//   row.rawJSON = prettyJSONString(snapshot);
#pragma once

#include "ContainerResource/Common/DateCoding.h"
#include "app/base/JsonText.h"

#include <string>

namespace pallinor {

template<class Record>
std::string prettyJSONString(const Record& record) {
    try {
        if constexpr (requires { record.toJSON(ContainerResource::DateCoding::iso8601); }) {
            return formatJsonText(record.toJSON(ContainerResource::DateCoding::iso8601));
        } else {
            return formatJsonText(record.toJSON());
        }
    } catch (...) {
        return "{}";
    }
}

} // namespace pallinor
