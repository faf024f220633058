// FieldText: Unicode-aware trimming and lower-casing of what users type into form fields and search boxes.
// Pure functions; bytes that are not UTF-8 are kept as they are and never count as white space.
//   trimHorizontalWhiteSpace("\t dev \u00A0");        // "dev"
//   trimWhiteSpaceAndLineBreaks(" dev\n");            // "dev"
#pragma once

#include <string>
#include <string_view>

namespace pallinor {

// Removes blanks, tabs and the other space separators (general category Zs) from both ends; line breaks stay.
std::string_view trimHorizontalWhiteSpace(std::string_view text);

// Removes every Unicode white-space character, line breaks included, from both ends.
std::string_view trimWhiteSpaceAndLineBreaks(std::string_view text);

// Maps every scalar to its lower-case form (simple case mapping).
std::string lowercased(std::string_view text);

} // namespace pallinor
