// ByteCountText: a byte count as the lists show sizes, in the file style with decimal units: "Zero KB",
// "1 byte", "512 bytes", "12 KB", "1.5 MB", "2.34 GB" (kilobytes whole, megabytes with one decimal, larger
// units with two, trailing zeros dropped). ImageRow::parseSizeBytes reads these texts back. Pure.
//   byteCountText(1500000);   // "1.5 MB"
#pragma once

#include <cstdint>
#include <string>

namespace pallinor {

std::string byteCountText(std::int64_t bytes);

} // namespace pallinor
