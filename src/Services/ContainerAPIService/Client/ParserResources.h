// ParserResources: the readers that size a container and name its platform: memory texts in whole mebibytes or
// bytes (the size grammar of Measurement, cut toward zero), the resource record of --cpus and --memory, and
// platforms from their text or from an operating system and an architecture. Size texts the grammar refuses,
// too large ones among them, fail with Measurement::ParseError unchanged; a bad platform text fails with
// OCIPlatform's ContainerRuntimeError. Pure.
//   Parser::memoryStringAsMiB("1.5G");   // 1536
//   Parser::resources(std::nullopt, "512m", 4, MemorySize("1g")).memoryInBytes;   // 536870912
#pragma once

#include "ContainerPersistence/MemorySize.h"
#include "ContainerResource/Container/ContainerConfiguration.h"

#include "Cofferly/OCIPlatform.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ContainerAPIClient::Parser {

std::int64_t memoryStringAsMiB(std::string_view text);
std::uint64_t memoryStringAsBytes(std::string_view text);

// The given CPUs and memory text, else the defaults (the memory cut to whole mebibytes); no storage, overhead 1.
ContainerResource::ContainerConfiguration::Resources resources(std::optional<std::int64_t> cpus,
                                                               const std::optional<std::string>& memory,
                                                               std::int64_t defaultCPUs,
                                                               const ContainerPersistence::MemorySize& defaultMemory);

Cofferly::OCIPlatform platform(std::string_view text);
// The two texts as they are, with no variant, OS version or features; never fails.
Cofferly::OCIPlatform platform(std::string os, std::string arch);

} // namespace ContainerAPIClient::Parser
