// HexDigit: the value of one hexadecimal digit, for every reader of hex text (UUIDs, MAC addresses, percent
// escapes). Never fails: anything that is no hex digit gives -1.
//   hexDigitValue('b');   // 11
#pragma once

namespace pallinor {

constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace pallinor
