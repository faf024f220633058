// NumberCharacter: whether a character counts as a number, by its Unicode Numeric_Type (decimal, digit or
// numeric), so the digits of every script and characters such as vulgar fractions count; a sign or a
// decimal point does not. Pure and thread-safe.
//   isNumberCharacter(U'7');             // true
//   isNumberCharacter(U'\u4E09');        // true (CJK three)
//   consistsOfNumberCharacters("1.5");   // false
#pragma once

#include <string_view>

namespace pallinor {

bool isNumberCharacter(char32_t point);

// True when the text is not empty and every character of it is a number character.
bool consistsOfNumberCharacters(std::string_view text);

} // namespace pallinor
