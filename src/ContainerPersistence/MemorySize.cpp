/*
 * Wraps a parsed Measurement and derives from it the byte count, the text and the JSON form. The
 * measurement keeps its written unit, and conversions go through bytes.
 */
#include "ContainerPersistence/MemorySize.h"

#include <cmath>

namespace ContainerPersistence {

MemorySize::MemorySize(std::string_view text)
    : measurement_(Measurement::parse(text)) {}

std::uint64_t MemorySize::toUInt64(InformationUnit unit) const {
    // Rounds once, after both unit steps: "1.5g" in kibibytes is 1.5 * 2^30 / 1024 = 1572864.
    return static_cast<std::uint64_t>(
        std::round(measurement_.value * bytesPerUnit(measurement_.unit) / bytesPerUnit(unit)));
}

std::string MemorySize::formatted() const {
    const auto label = unitLabels().find(measurement_.unit);
    // The cast fits because parsing refuses values from 2^63 on.
    return std::to_string(static_cast<std::int64_t>(std::trunc(measurement_.value))) +
           (label == unitLabels().end() ? "unknown" : label->second);
}

MemorySize MemorySize::fromJSON(const pallinor::ValueReader& value) {
    return MemorySize(value.read<std::string>());
}

MemorySize MemorySize::decode(const Decoder& decoder) {
    return MemorySize(decoder.singleValueContainer()->decode<std::string>());
}

pallinor::Json MemorySize::toJSON() const {
    // formatted() drops fractions, so it is used only where there are none; "1.5g" becomes
    // "1610612736b".
    if (measurement_.value == std::trunc(measurement_.value)) {
        return formatted();
    }
    return std::to_string(toUInt64(InformationUnit::bytes)) + "b";
}

bool operator==(const MemorySize& left, const MemorySize& right) {
    // Compares bytes, not units: "1g" equals "1024mb".
    return left.toUInt64(InformationUnit::bytes) == right.toUInt64(InformationUnit::bytes);
}

const std::map<InformationUnit, std::string>& unitLabels() {
    static const std::map<InformationUnit, std::string> labels = {
        {InformationUnit::bytes, "b"},      {InformationUnit::kibibytes, "kb"}, {InformationUnit::mebibytes, "mb"},
        {InformationUnit::gibibytes, "gb"}, {InformationUnit::tebibytes, "tb"}, {InformationUnit::pebibytes, "pb"},
    };
    return labels;
}

} // namespace ContainerPersistence
