// ContainerRowText: the texts both backends put into the container runtime's rows, so a row reads the same
// whichever way the runtime was reached: "-" for a value missing from a container, image or registry row
// ("—", missingRecordValue, in network, volume and machine rows), the short identifier, the display date and
// the machines' order. Pure and thread-safe.
//   row.id = identifierPrefix(image.id);          // the first 12 characters
//   row.created = displayDateText(configuration.creationDate);   // "2024-01-02T03:04:05Z"
#pragma once

#include "app/base/Date.h"
#include "app/model/MachineRow.h"
#include "app/model/MissingRecordValue.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pallinor {

inline constexpr std::string_view missingRowText = "-";

// The first `count` code points (identifiers are ASCII hexadecimal in practice).
std::string identifierPrefix(std::string_view identifier, std::size_t count = 12);

// ISO 8601 internet date-time in UTC with "Z" and no fraction.
std::string displayDateText(Date date);

// Default machines first, then by id, case-insensitively; stable.
void sortMachineRows(std::vector<MachineRow>& rows);

} // namespace pallinor
