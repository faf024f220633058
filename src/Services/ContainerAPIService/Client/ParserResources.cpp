/*
 * Converts memory texts to whole units and fills in the resource record of a container. Both the
 * text readers and the default memory go through wholeCount, so they are cut in the same way. The
 * platform functions stand apart and only build an OCIPlatform.
 */
#include "Services/ContainerAPIService/Client/ParserResources.h"

#include "Cofferly/MemorySize.h"

#include <cmath>

namespace ContainerAPIClient::Parser {
namespace {

using ContainerPersistence::InformationUnit;
using ContainerPersistence::Measurement;

// The grammar keeps every size below 2^64 bytes, so the cut values fit their types.
double wholeCount(const Measurement& size, InformationUnit unit) {
    // Goes through bytes and drops the fraction: "1.5m" is 1572864 bytes, which is 1 whole
    // mebibyte.
    return std::trunc(size.value * ContainerPersistence::bytesPerUnit(size.unit) /
                      ContainerPersistence::bytesPerUnit(unit));
}

std::int64_t wholeMebibytes(const Measurement& size) {
    return static_cast<std::int64_t>(wholeCount(size, InformationUnit::mebibytes));
}

} // namespace

// A size below one mebibyte gives 0 and is not refused here.
std::int64_t memoryStringAsMiB(std::string_view text) {
    return wholeMebibytes(Measurement::parse(text));
}

std::uint64_t memoryStringAsBytes(std::string_view text) {
    return static_cast<std::uint64_t>(wholeCount(Measurement::parse(text), InformationUnit::bytes));
}

ContainerResource::ContainerConfiguration::Resources resources(std::optional<std::int64_t> cpus,
                                                               const std::optional<std::string>& memory,
                                                               std::int64_t defaultCPUs,
                                                               const ContainerPersistence::MemorySize& defaultMemory) {
    // The memory text is parsed only when given, and a bad one throws instead of falling back to
    // the default. Since the record is filled from whole mebibytes, "1.5m" is stored as 1048576
    // bytes.
    const std::int64_t mebibytes = memory ? memoryStringAsMiB(*memory) : wholeMebibytes(defaultMemory.measurement());
    return ContainerResource::ContainerConfiguration::Resources{
        .cpus = cpus.value_or(defaultCPUs),
        .memoryInBytes = Cofferly::mibToBytes(static_cast<std::uint64_t>(mebibytes)),
        .storage = std::nullopt,
        .cpuOverhead = 1,
    };
}

Cofferly::OCIPlatform platform(std::string_view text) {
    return Cofferly::OCIPlatform::parse(text);
}

Cofferly::OCIPlatform platform(std::string os, std::string arch) {
    return Cofferly::OCIPlatform{.os = std::move(os), .architecture = std::move(arch)};
}

} // namespace ContainerAPIClient::Parser
