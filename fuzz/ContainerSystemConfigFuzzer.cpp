// The container system's configuration: the whole document as JSON and as a TOML file, the size texts and the
// machine settings changed from "key=value" lines. Each fails only with its documented errors; what reads writes back
// to JSON that reads equal, and a size read from its own JSON holds the same bytes.
#include "FuzzInput.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "ContainerPersistence/ConfigSnapshotDecoder.h"
#include "ContainerPersistence/ContainerSystemConfig.h"
#include "ContainerPersistence/JsonRecordDecoder.h"
#include "ContainerPersistence/MachineConfig.h"
#include "ContainerPersistence/MemorySize.h"
#include "ContainerPersistence/URL.h"
#include "app/base/FilePath.h"

#include <filesystem>
#include <map>
#include <string>

namespace {

using namespace ContainerPersistence;

// The first choice drawn from the input sends the rest of it to one of four checks: JSON document,
// size text, machine settings or TOML. All but the size check end in this shared round trip, which
// compares the first written JSON with the one written after reading it back, so the input itself
// may be spelled differently. Rejections surface as exceptions, which the entry point absorbs.
template<class R>
void checkRecordRoundTrip(const pallinor::Json& document) {
    const pallinor::Json written = readJsonRecord<R>(document).toJSON();
    pallinor::fuzz::check(readJsonRecord<R>(written).toJSON() == written,
                          "a record read back from its own JSON differs");
}

// What was decoded from TOML is then passed through the JSON reader, so the two readers have to
// agree on the same configuration.
void checkToml(std::string_view text) {
    const ConfigSnapshot snapshot = ConfigSnapshot::fromTexts({text});
    const ContainerSystemConfig config =
        ConfigSnapshotDecoder({urlConfigDecodingStrategy()}).decode<ContainerSystemConfig>(snapshot);
    checkRecordRoundTrip<ContainerSystemConfig>(config.toJSON());
}

void checkSize(std::string_view text) {
    const MemorySize size(text);
    // The same text is parsed on two paths, directly and through MemorySize, and both must give an
    // equal measurement.
    pallinor::fuzz::check(Measurement::parse(text) == size.measurement(), "a size and its measurement read apart");
    const pallinor::Json written = size.toJSON();
    pallinor::fuzz::check(pallinor::readJson<MemorySize>(written) == size, "a size read back from its JSON differs");
    // Only the unit is compared here; the amount in the formatted text is not.
    pallinor::fuzz::check(MemorySize(size.formatted()).measurement().unit == size.measurement().unit,
                          "a size's text reads in another unit");
}

void changeMachine(std::string_view text) {
    std::map<std::string, std::string> changes;
    for (const std::string_view line : pallinor::fuzz::Input::split(text, '\n')) {
        // Splits at the first '=': "a=b=c" sets "a" to "b=c". Without one, the whole line becomes
        // the key and the value is empty.
        const std::size_t equals = line.find('=');
        const std::string value(equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1));
        // Assignment lets the last of several lines with the same key win.
        changes[std::string(line.substr(0, equals))] = value;
    }
    const MachineConfig changed = MachineConfig::defaultConfig().with(changes);
    checkRecordRoundTrip<MachineConfig>(changed.toJSON());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const pallinor::fuzz::Input input(data, size);
    try {
        switch (input.choice(4)) {
        case 0:
            checkRecordRoundTrip<ContainerSystemConfig>(pallinor::parseJson(input.rest()));
            break;
        case 1:
            checkSize(input.rest());
            break;
        case 2:
            changeMachine(input.rest());
            break;
        default:
            checkToml(input.rest());
        }
    } catch (const pallinor::DecodingError&) {
    } catch (const Measurement::ParseError&) {
    } catch (const Cofferly::ContainerRuntimeError&) {
    } catch (const pallinor::FilePathError&) {
    } catch (const std::filesystem::filesystem_error&) {
    }
    // The listed exceptions are ordinary rejections and end here as a normal run. Any other
    // exception leaves the function and stops the fuzzer, which is how an undocumented failure
    // shows up.
    return 0;
}
