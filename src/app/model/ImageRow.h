// ImageRow: one image of either runtime as the lists show it. A plain value of display texts made by the
// runtime's producer; equality and hashing cover every field, identity is `id`. Pure and thread-safe.
//   ImageRow::parseSizeBytes("1,5 GB");   // 1500000000: a comma is always the decimal separator
//   ImageRow::parseSizeBytes("1.5 GiB");  // 1: binary units are not recognised, the fraction is cut off
#pragma once

#include "app/model/ObjectCreatorCommand.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pallinor {

struct ImageRow {
    std::string id{};
    std::string name{};
    std::string created{};
    std::string mediaType{};
    std::string size{}; // a number and a unit word, decimal units ("12 MB")
    std::int64_t variantCount = 0;
    std::string rawJSON{};
    std::optional<ObjectCreatorCommand> creatorCommand{};

    std::string creatorSortKey() const { return std::string(pallinor::creatorSortKey(creatorCommand)); }
    // The sort key of the size column.
    std::int64_t sizeBytes() const { return parseSizeBytes(size); }

    // A leading decimal number (point or comma) times the decimal unit that follows it (kb, mb, gb, tb, any
    // case; anything else counts 1), truncated toward zero. Text without a leading digit gives 0; a value
    // beyond the 64-bit range gives the largest value.
    static std::int64_t parseSizeBytes(std::string_view text);

    bool operator==(const ImageRow&) const = default;
};

} // namespace pallinor

template<>
struct std::hash<pallinor::ImageRow> {
    std::size_t operator()(const pallinor::ImageRow& row) const noexcept;
};
