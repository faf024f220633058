/*
 * Turns raw numbers into enum values and enum values into names. Each number is tested before the
 * cast, because a cast to an enum with a fixed underlying type accepts any number that fits and
 * would yield a value matching no case. The record type functions are generated from the list
 * macro in the header; the other ranges and switches are written by hand and must change together
 * with their enums.
 */
#include "DNSServer/Records/DNSEnums.h"

namespace DNSServer {

std::optional<MessageType> messageTypeFromRaw(std::uint16_t raw) {
    return raw <= 1 ? std::optional(static_cast<MessageType>(raw)) : std::nullopt;
}

// 3 is a gap in the enum and 6 the last case: 5 gives update, while 3 and 7 give nothing.
std::optional<OperationCode> operationCodeFromRaw(std::uint8_t raw) {
    return raw <= 6 && raw != 3 ? std::optional(static_cast<OperationCode>(raw)) : std::nullopt;
}

// Two ranges, because 12 to 15 are no cases: 11 and 16 convert, 12 and 24 do not.
std::optional<ReturnCode> returnCodeFromRaw(std::uint8_t raw) {
    return raw <= 11 || (raw >= 16 && raw <= 23) ? std::optional(static_cast<ReturnCode>(raw)) : std::nullopt;
}

std::optional<ResourceRecordClass> resourceRecordClassFromRaw(std::uint16_t raw) {
    switch (raw) {
    case 1:
    case 3:
    case 4:
    case 254:
    case 255:
        return static_cast<ResourceRecordClass>(raw);
    default:
        return std::nullopt;
    }
}

std::optional<ResourceRecordType> resourceRecordTypeFromRaw(std::uint16_t raw) {
    switch (raw) {
// Expands to one case label for each listed type, all sharing the return below; a number listed
// twice would not compile.
#define PALLINOR_DNS_RECORD_TYPE_RAW(name, value) case value:
        PALLINOR_DNS_RECORD_TYPES(PALLINOR_DNS_RECORD_TYPE_RAW)
#undef PALLINOR_DNS_RECORD_TYPE_RAW
        return static_cast<ResourceRecordType>(raw);
    default:
        return std::nullopt;
    }
}

std::string_view caseName(ResourceRecordType type) {
    switch (type) {
#define PALLINOR_DNS_RECORD_TYPE_NAME(name, value)                                                                     \
    case ResourceRecordType::name:                                                                                     \
        return #name;
        PALLINOR_DNS_RECORD_TYPES(PALLINOR_DNS_RECORD_TYPE_NAME)
#undef PALLINOR_DNS_RECORD_TYPE_NAME
    }
    // Reached only by a value cast from a number that is not listed.
    return {};
}

std::string_view caseName(ResourceRecordClass recordClass) {
    switch (recordClass) {
    case ResourceRecordClass::internet:
        return "internet";
    case ResourceRecordClass::chaos:
        return "chaos";
    case ResourceRecordClass::hesiod:
        return "hesiod";
    case ResourceRecordClass::none:
        return "none";
    case ResourceRecordClass::any:
        return "any";
    }
    return {};
}

} // namespace DNSServer
