/*
 * Tests a code point's general category, as ICU reports it, against one mask of three category
 * groups.
 */
#include "app/ui/text/AlphanumericCharacter.h"

#include <unicode/uchar.h>

namespace pallinor {

bool isAlphanumericCharacter(char32_t point) {
    constexpr uint32_t lettersMarksNumbers = U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK;
    return (U_GET_GC_MASK(static_cast<UChar32>(point)) & lettersMarksNumbers) != 0;
}

} // namespace pallinor
