// MemorySize: a size read from its text ("1g", "2048MB"), kept in the unit it was written in, with its byte
// count and its text form ("1gb", "2048mb"; whole units only, so 1.5 gibibytes shows "1gb"). One JSON string:
// a whole number of its unit is written as its text, any other size as its rounded byte count with "b", so it
// reads back as the same bytes. Two sizes are equal when they hold the same number of whole bytes. A plain value;
// the text constructor and decoding throw Measurement::ParseError.
//   const MemorySize size("1.5g");
//   size.toUInt64(InformationUnit::bytes);   // 1610612736
//   size.formatted();                        // "1gb"
#pragma once

#include "ContainerPersistence/Measurement.h"
#include "ContainerPersistence/RecordDecoder.h"
#include "app/base/JsonReader.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace ContainerPersistence {

class MemorySize {
public:
    explicit MemorySize(std::string_view text);

    const Measurement& measurement() const { return measurement_; }
    // Rounded to the nearest whole count, halves away from zero; parsing keeps every size in range.
    std::uint64_t toUInt64(InformationUnit unit = InformationUnit::bytes) const;
    // The value in its own unit truncated toward zero, then the unit's label.
    std::string formatted() const;
    std::string description() const { return formatted(); }

    static MemorySize fromJSON(const pallinor::ValueReader& value);
    static MemorySize decode(const Decoder& decoder);
    pallinor::Json toJSON() const;

    friend bool operator==(const MemorySize& left, const MemorySize& right);

private:
    Measurement measurement_;
};

// "b", "kb", "mb", "gb", "tb", "pb": built once.
const std::map<InformationUnit, std::string>& unitLabels();

} // namespace ContainerPersistence
