// ByteCountText: a byte count as the lists show sizes, in the file style: "Zero KB", "1 byte", "512 bytes",
// "12 KB", "1.5 MB", "2.34 GB" (kilobytes whole, megabytes with one decimal, larger units with two, trailing zeros
// dropped). The units are multiples of 1,000 by default, which ImageRow::parseSizeBytes reads back; a progress
// bar counts in multiples of 1,024 under the same unit names. Pure.
//   byteCountText(1500000);          // "1.5 MB"
//   byteCountText(1572864, 1024);    // "1.5 MB"
//   unsignedByteCountText(UINT64_MAX);   // "9.22 EB"
#pragma once

#include <cstdint>
#include <string>

namespace pallinor {

std::string byteCountText(std::int64_t bytes, int base = 1000);

// An unsigned count from a runtime's record; one above the signed maximum is shown as that maximum.
std::string unsignedByteCountText(std::uint64_t bytes);

} // namespace pallinor
