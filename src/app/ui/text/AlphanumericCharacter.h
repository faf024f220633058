// AlphanumericCharacter: whether a character is a letter, a mark or a number of any script (the general
// categories L, M and N), the set of characters that a text keeps when it is turned into an identifier.
// Pure and thread-safe.
//   isAlphanumericCharacter(U'\u00E9');   // true
//   isAlphanumericCharacter(U'&');        // false
#pragma once

namespace pallinor {

bool isAlphanumericCharacter(char32_t point);

} // namespace pallinor
