/*
 * Maps the kernel description to and from JSON, each nested type handling its own object, and
 * assembles the standard boot arguments. Enum values travel as lower-case names. The path is
 * stored and written back exactly as given; only filePath turns a file URL into a plain path, so a
 * malformed URL passes decoding and throws there.
 */
#include "Cofferly/GuestKernel.h"

#include "Cofferly/FileURL.h"

#include "app/base/JsonWriter.h"

namespace Cofferly {

using pallinor::ObjectReader;
using pallinor::ObjectWriter;

namespace {

// The position of the matching name becomes the enum value, so callers must list names in the
// enum's declaration order: "darwin" is at index 1 and yields OS::darwin. Matching is exact, so
// "Linux" is refused as corrupted data.
template<class Case>
Case readCaseName(const pallinor::ValueReader& value, std::initializer_list<std::string_view> names) {
    const std::string& text = value.read<std::string>();
    std::size_t index = 0;
    for (const std::string_view name : names) {
        if (name == text) {
            return static_cast<Case>(index);
        }
        ++index;
    }
    value.fail(pallinor::DecodingError::Kind::dataCorrupted, "unknown case: " + text);
}

} // namespace

GuestPlatform GuestPlatform::fromJSON(const ObjectReader& reader) {
    return GuestPlatform{
        .os = readCaseName<OS>(reader.required<pallinor::ValueReader>("os"), {"linux", "darwin"}),
        .architecture =
            readCaseName<Architecture>(reader.required<pallinor::ValueReader>("architecture"), {"arm64", "amd64"}),
    };
}

pallinor::Json GuestPlatform::toJSON() const {
    // These names must stay the same as those fromJSON accepts, or written files could not be read
    // back.
    return ObjectWriter()
        .set("os", os == OS::linux ? "linux" : "darwin")
        .set("architecture", architecture == Architecture::arm64 ? "arm64" : "amd64")
        .take();
}

KernelCommandLine KernelCommandLine::standard(bool debug, int panic, std::vector<std::string> initArgs) {
    KernelCommandLine commandLine{.kernelArgs = {"console=hvc0", "tsc=reliable"}, .initArgs = std::move(initArgs)};
    if (debug) {
        commandLine.kernelArgs.emplace_back("debug");
    }
    // Added last, after the optional "debug": with debug set and panic 0 the list is console=hvc0,
    // tsc=reliable, debug, panic=0. The init arguments stay in their own list.
    commandLine.kernelArgs.push_back("panic=" + std::to_string(panic));
    return commandLine;
}

KernelCommandLine KernelCommandLine::fromJSON(const ObjectReader& reader) {
    return KernelCommandLine{.kernelArgs = reader.required<std::vector<std::string>>("kernelArgs"),
                             .initArgs = reader.required<std::vector<std::string>>("initArgs")};
}

pallinor::Json KernelCommandLine::toJSON() const {
    return ObjectWriter().set("kernelArgs", kernelArgs).set("initArgs", initArgs).take();
}

std::string GuestKernel::filePath() const {
    // A location without the "file:" scheme comes back unchanged, with no escapes decoded.
    return filePathFromLocation(path);
}

GuestKernel GuestKernel::fromJSON(const ObjectReader& reader) {
    return GuestKernel{.path = reader.required<std::string>("path"),
                       .platform = reader.required<GuestPlatform>("platform"),
                       .commandLine = reader.required<KernelCommandLine>("commandLine")};
}

pallinor::Json GuestKernel::toJSON() const {
    return ObjectWriter().set("path", path).set("platform", platform).set("commandLine", commandLine).take();
}

} // namespace Cofferly
