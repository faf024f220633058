// The readers of the process options and the small option texts. The first byte picks one: an environment file
// (the rest written to a real file), limits, labels, capabilities, sizes, platforms and architectures, the
// environment merge, or a date with a pattern (one text a line). Only each reader's documented error escapes, and
// what it returns keeps its promises: entries hold a name and "=", limits are known and soft below hard, keys are
// unique, capability names are canonical, a size in mebibytes never exceeds its bytes, a platform's text reads back
// to itself.
#include "FuzzInput.h"

#include "Services/ContainerAPIService/Client/Arch.h"
#include "Services/ContainerAPIService/Client/DefaultPlatform.h"
#include "Services/ContainerAPIService/Client/Parser.h"
#include "Services/ContainerAPIService/Client/ParserResources.h"
#include "Services/ContainerAPIService/Client/StringExtensions.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "Cofferly/LinuxCapability.h"

#include <fstream>
#include <set>

namespace {

using Cofferly::ContainerRuntimeError;
using pallinor::fuzz::check;
using namespace ContainerAPIClient;

std::vector<std::string> lines(const pallinor::fuzz::Input& input) {
    std::vector<std::string> texts;
    for (const std::string_view piece : input.pieces('\n')) {
        texts.emplace_back(piece);
    }
    return texts;
}

// Runs the reader; a refusal must be an invalidArgument ContainerRuntimeError.
template<class Read>
void refusedOnlyAsInvalidArgument(Read read) {
    try {
        read();
    } catch (const ContainerRuntimeError& error) {
        check(error.isCode(ContainerRuntimeError::Code::invalidArgument), "a refusal with another code");
    }
}

void checkEntries(const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
        check(entry.find('=') != std::string::npos, "an environment entry without '='");
    }
}

void readEnvFile(std::string_view contents) {
    const std::string path = (pallinor::fuzz::processFolder() / "fuzz.env").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
    refusedOnlyAsInvalidArgument([&] {
        const std::vector<std::string> entries = Parser::envFile(path);
        checkEntries(entries);
        for (const std::string& entry : entries) {
            // A value may come from the process environment; the name always comes from one line of the file.
            const std::string name = entry.substr(0, entry.find('='));
            check(!name.empty(), "an environment file entry without a name");
            check(name.find_first_of(" \t\n\r") == std::string::npos, "a name with a blank or a line break");
        }
    });
}

void readLimits(const std::vector<std::string>& texts) {
    refusedOnlyAsInvalidArgument([&] {
        std::set<std::string> names;
        for (const auto& limit : Parser::rlimits(texts)) {
            check(limit.limit.starts_with("RLIMIT_"), "an unknown limit name");
            check(limit.soft <= limit.hard, "a soft limit above its hard limit");
            check(names.insert(limit.limit).second, "a limit named twice");
        }
    });
}

void readLabels(const std::vector<std::string>& texts) {
    refusedOnlyAsInvalidArgument([&] {
        for (const auto& [key, value] : Parser::labels(texts)) {
            check(!key.empty() && key.find('=') == std::string::npos, "a label key that is empty or holds '='");
            check(value.find('=') == std::string::npos, "a label value holding '='");
        }
    });
}

void readCapabilities(const std::vector<std::string>& texts) {
    refusedOnlyAsInvalidArgument([&] {
        const Parser::Capabilities capabilities = Parser::capabilities(texts, texts);
        check(capabilities.capAdd == capabilities.capDrop, "one list read two ways");
        check(capabilities.capAdd.size() == texts.size(), "a capability lost or added");
        for (const std::string& name : capabilities.capAdd) {
            check(name == "ALL" || Cofferly::LinuxCapability::parse(name).name() == name, "a name not canonical");
        }
    });
}

void readSize(std::string_view text) {
    try {
        const std::int64_t mebibytes = Parser::memoryStringAsMiB(text);
        const std::uint64_t bytes = Parser::memoryStringAsBytes(text);
        check(mebibytes >= 0 && static_cast<std::uint64_t>(mebibytes) <= bytes / 1'048'576,
              "whole mebibytes above the bytes");
    } catch (const ContainerPersistence::Measurement::ParseError&) {
    }
}

void readPlatform(std::string_view text) {
    (void)Arch::fromRawValue(text);
    refusedOnlyAsInvalidArgument([&] {
        const std::optional<Cofferly::OCIPlatform> platform =
            DefaultPlatform::fromEnvironment({{DefaultPlatform::environmentVariable, std::string(text)}});
        check(platform.has_value() == !text.empty(), "a value taken or dropped against its emptiness");
        if (platform) {
            check(Parser::platform(platform->text()).text() == platform->text(),
                  "a platform text that reads otherwise");
        }
    });
}

void readDate(const std::vector<std::string>& texts) {
    const std::string& pattern = texts.size() > 1 ? texts[1] : texts.front();
    if (const std::optional<std::string> written = StringExtensions::fromISO8601DateString(texts.front(), pattern)) {
        check(StringExtensions::fromISO8601Date(texts.front()).has_value(), "a date written that does not read");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const pallinor::fuzz::Input input(data, size);
    switch (input.choice(8)) {
    case 0:
        readEnvFile(input.rest());
        break;
    case 1:
        readLimits(lines(input));
        break;
    case 2:
        readLabels(lines(input));
        break;
    case 3:
        readCapabilities(lines(input));
        break;
    case 4:
        readSize(input.rest());
        break;
    case 5:
        readPlatform(input.rest());
        break;
    case 6: {
        const std::vector<std::string> texts = lines(input);
        const std::vector<std::string> merged = Parser::allEnv(texts, {}, texts);
        checkEntries(merged);
        check(merged.size() <= texts.size(), "the merge added entries");
        break;
    }
    default:
        readDate(lines(input));
        break;
    }
    return 0;
}
