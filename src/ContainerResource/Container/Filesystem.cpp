/*
 * Builds, queries, copies and codes file system entries. The variant inside FSType decides the
 * kind: the factories set it, the is...() queries test it, and the JSON code maps each alternative
 * to a one-key object. Cache and sync modes are coded by their position in a name table, which
 * ties those tables to the enumerator order. Paths are made absolute only in the block, volume and
 * virtiofs factories; clone() and fromJSON() keep the path text they are given.
 */
#include "ContainerResource/Container/Filesystem.h"

#include "ContainerResource/Common/FileClone.h"

#include "app/base/FilePath.h"
#include "app/base/JsonWriter.h"
#include "app/base/OneKeyObject.h"

#include <algorithm>
#include <array>

namespace ContainerResource {

using pallinor::ObjectReader;
using pallinor::ObjectWriter;
using pallinor::ValueReader;

namespace {

// Entry order must equal the enumerator order of CacheMode, and of SyncMode below, because modes
// are cast to and from these indexes. For example, index 2 here is CacheMode::automatic, spelled
// "auto". Reordering one side alone would silently change the meaning of stored JSON.
constexpr std::array<std::string_view, 3> cacheNames = {"on", "off", "auto"};
constexpr std::array<std::string_view, 3> syncNames = {"full", "fsync", "nosync"};

// The matched name's index becomes the enumerator, so "nosync" at index 2 gives SyncMode::nosync.
// The cast is unchecked and relies on the table having no more names than Mode has values.
template<class Mode, std::size_t count>
Mode readMode(const ValueReader& value, const std::array<std::string_view, count>& names) {
    return static_cast<Mode>(pallinor::readOneKeyCase(value, names).index);
}

// The inverse of readMode(): the enumerator indexes the table, so SyncMode::fsync, value 1, writes
// "fsync". An enumerator added without a table entry would index past the end.
template<class Mode, std::size_t count>
pallinor::Json modeJSON(Mode mode, const std::array<std::string_view, count>& names) {
    return pallinor::writeOneKeyCase(names[static_cast<std::size_t>(mode)]);
}

// Last step shared by the factories. It stores the source as given, so a caller with a host path
// must make it absolute first.
Filesystem make(Filesystem::FSType type, std::string source, std::string destination,
                std::vector<std::string> options) {
    return Filesystem{std::move(type), std::move(source), std::move(destination), std::move(options)};
}

} // namespace

Filesystem::FSType Filesystem::FSType::fromJSON(const ValueReader& value) {
    // The position in this list is the index switched on below, so names and case labels must
    // change together; "tmpfs", index 3, is taken by the default branch.
    const pallinor::OneKeyCase found = pallinor::readOneKeyCase(value, {"block", "volume", "virtiofs", "tmpfs"});
    // Runs before the kind is looked at, so "virtiofs" and "tmpfs" also have their value opened as
    // an object, though no setting is read from it.
    const ObjectReader values = found.value.object();
    switch (found.index) {
    case 0:
        return FSType{Block{values.required<std::string>("format"),
                            readMode<CacheMode>(values.required<ValueReader>("cache"), cacheNames),
                            readMode<SyncMode>(values.required<ValueReader>("sync"), syncNames)}};
    case 1:
        return FSType{Volume{values.required<std::string>("name"), values.required<std::string>("format"),
                             readMode<CacheMode>(values.required<ValueReader>("cache"), cacheNames),
                             readMode<SyncMode>(values.required<ValueReader>("sync"), syncNames)}};
    case 2:
        return FSType{Virtiofs{}};
    default:
        return FSType{Tmpfs{}};
    }
}

pallinor::Json Filesystem::FSType::toJSON() const {
    if (const Block* block = std::get_if<Block>(&value)) {
        return pallinor::writeOneKeyCase("block", ObjectWriter()
                                                      .set("format", block->format)
                                                      .set("cache", modeJSON(block->cache, cacheNames))
                                                      .set("sync", modeJSON(block->sync, syncNames))
                                                      .take());
    }
    if (const Volume* volume = std::get_if<Volume>(&value)) {
        return pallinor::writeOneKeyCase("volume", ObjectWriter()
                                                       .set("name", volume->name)
                                                       .set("format", volume->format)
                                                       .set("cache", modeJSON(volume->cache, cacheNames))
                                                       .set("sync", modeJSON(volume->sync, syncNames))
                                                       .take());
    }
    // Block and Volume have returned by now, so only the two kinds without settings are left. An
    // alternative added to the variant would be written as "tmpfs" unless it gets its own branch
    // above.
    return pallinor::writeOneKeyCase(std::holds_alternative<Virtiofs>(value) ? "virtiofs" : "tmpfs");
}

Filesystem Filesystem::block(std::string format, std::string_view source, std::string destination,
                             std::vector<std::string> options, CacheMode cache, SyncMode sync) {
    // Only the source is resolved, so a later change of working directory does not alter what the
    // entry refers to. The destination is a path inside the container and is kept as given.
    return make(FSType{FSType::Block{std::move(format), cache, sync}}, pallinor::absoluteFilePath(source),
                std::move(destination), std::move(options));
}

Filesystem Filesystem::volume(std::string name, std::string format, std::string_view source, std::string destination,
                              std::vector<std::string> options, CacheMode cache, SyncMode sync) {
    return make(FSType{FSType::Volume{std::move(name), std::move(format), cache, sync}},
                pallinor::absoluteFilePath(source), std::move(destination), std::move(options));
}

Filesystem Filesystem::virtiofs(std::string_view source, std::string destination, std::vector<std::string> options) {
    return make(FSType{FSType::Virtiofs{}}, pallinor::absoluteFilePath(source), std::move(destination),
                std::move(options));
}

Filesystem Filesystem::tmpfs(std::string destination, std::vector<std::string> options) {
    // There is no host path here, so the source is the fixed word "tmpfs". It must not go through
    // absoluteFilePath(), which would turn it into a path below the working directory.
    return make(FSType{FSType::Tmpfs{}}, "tmpfs", std::move(destination), std::move(options));
}

// True for volumes as well as plain blocks. Code that treats the two differently has to ask
// isVolume() first.
bool Filesystem::isBlock() const {
    return isVolume() || std::holds_alternative<FSType::Block>(type.value);
}

bool Filesystem::isVolume() const {
    return std::holds_alternative<FSType::Volume>(type.value);
}

std::optional<std::string> Filesystem::volumeName() const {
    if (const FSType::Volume* volume = std::get_if<FSType::Volume>(&type.value)) {
        return volume->name;
    }
    return std::nullopt;
}

bool Filesystem::isVirtiofs() const {
    return std::holds_alternative<FSType::Virtiofs>(type.value);
}

bool Filesystem::isTmpfs() const {
    return std::holds_alternative<FSType::Tmpfs>(type.value);
}

Filesystem Filesystem::clone(const std::string& to) const {
    // The copy is made before the new entry is built, so when copying throws, the caller gets no
    // entry that names a missing item. Type, destination and options carry over; a relative `to`
    // stays relative in the result.
    cloneItem(source, to);
    Filesystem copy = *this;
    copy.source = to;
    return copy;
}

// The source is taken as written in the JSON and not resolved against the working directory, so
// reading back what toJSON() wrote leaves it unchanged.
Filesystem Filesystem::fromJSON(const ObjectReader& reader) {
    return Filesystem{reader.required<FSType>("type"), reader.required<std::string>("source"),
                      reader.required<std::string>("destination"),
                      reader.required<std::vector<std::string>>("options")};
}

pallinor::Json Filesystem::toJSON() const {
    return ObjectWriter()
        .set("type", type)
        .set("source", source)
        .set("destination", destination)
        .set("options", options)
        .take();
}

// Position does not matter and a later option does not cancel the match: {"ro", "rw"} is true,
// while {"RO"} and an empty list are false.
bool readonly(const std::vector<std::string>& options) {
    return std::find(options.begin(), options.end(), "ro") != options.end();
}

std::optional<Filesystem::FSType::VirtiofsType> virtiofsTypeFromText(std::string_view value) {
    if (value == "rootfs") {
        return Filesystem::FSType::VirtiofsType::rootfs;
    }
    if (value == "data") {
        return Filesystem::FSType::VirtiofsType::data;
    }
    return std::nullopt;
}

std::string_view text(Filesystem::FSType::VirtiofsType type) {
    // Anything but rootfs is written as "data", so a third enumerator would need its own branch
    // here and in virtiofsTypeFromText().
    return type == Filesystem::FSType::VirtiofsType::rootfs ? "rootfs" : "data";
}

void fromJSON(const ValueReader& value, Filesystem::FSType::VirtiofsType& type) {
    const std::string& name = value.read<std::string>();
    const auto found = virtiofsTypeFromText(name);
    // The output is assigned only after a match, so a rejected word does not change the caller's
    // value.
    if (!found) {
        value.fail(pallinor::DecodingError::Kind::dataCorrupted, "unknown virtiofs type: " + name);
    }
    type = *found;
}

pallinor::Json toJSON(Filesystem::FSType::VirtiofsType type) {
    return std::string(text(type));
}

} // namespace ContainerResource
