/*
 * Codes a process description as JSON and back. The nested User and Rlimit types code themselves,
 * and the outer record refers to them by type. Values are checked for presence and type only:
 * names, paths and limits get no check of their meaning here.
 */
#include "ContainerResource/Container/ProcessConfiguration.h"

#include "app/base/JsonWriter.h"
#include "app/base/OneKeyObject.h"

namespace ContainerResource {

using pallinor::ObjectReader;
using pallinor::ObjectWriter;

// The kind is lost in this text: a raw user "501:20" and the numeric pair 501 and 20 both give
// "501:20". Use toJSON() where the difference has to survive.
std::string ProcessConfiguration::User::description() const {
    if (const Raw* raw = std::get_if<Raw>(&value)) {
        return raw->userString;
    }
    // With Raw ruled out, Id is the one alternative left; a third alternative would make this
    // std::get throw std::bad_variant_access.
    const Id& numeric = std::get<Id>(value);
    return std::to_string(numeric.uid) + ":" + std::to_string(numeric.gid);
}

ProcessConfiguration::User ProcessConfiguration::User::fromJSON(const pallinor::ValueReader& value) {
    // Index 0 is "raw" and index 1 is "id", so the order of this list decides which branch below
    // runs.
    const pallinor::OneKeyCase found = pallinor::readOneKeyCase(value, {"raw", "id"});
    const ObjectReader values = found.value.object();
    if (found.index == 0) {
        return raw(values.required<std::string>("userString"));
    }
    return id(values.required<std::uint32_t>("uid"), values.required<std::uint32_t>("gid"));
}

pallinor::Json ProcessConfiguration::User::toJSON() const {
    if (const Raw* raw = std::get_if<Raw>(&value)) {
        return pallinor::writeOneKeyCase("raw", ObjectWriter().set("userString", raw->userString).take());
    }
    const Id& numeric = std::get<Id>(value);
    return pallinor::writeOneKeyCase("id", ObjectWriter().set("uid", numeric.uid).set("gid", numeric.gid).take());
}

// The soft and hard values are read independently and not compared, so a soft limit above the hard
// one is accepted as given.
ProcessConfiguration::Rlimit ProcessConfiguration::Rlimit::fromJSON(const ObjectReader& reader) {
    return Rlimit{.limit = reader.required<std::string>("limit"),
                  .soft = reader.required<std::uint64_t>("soft"),
                  .hard = reader.required<std::uint64_t>("hard")};
}

pallinor::Json ProcessConfiguration::Rlimit::toJSON() const {
    return ObjectWriter().set("limit", limit).set("soft", soft).set("hard", hard).take();
}

ProcessConfiguration ProcessConfiguration::fromJSON(const ObjectReader& reader) {
    // Members in a braced list are initialised in the order written, so with several bad keys the
    // earliest one listed here is the one reported. The initialisers must also keep the
    // declaration order of the struct.
    return ProcessConfiguration{
        .executable = reader.required<std::string>("executable"),
        .arguments = reader.required<std::vector<std::string>>("arguments"),
        .environment = reader.required<std::vector<std::string>>("environment"),
        .workingDirectory = reader.required<std::string>("workingDirectory"),
        .terminal = reader.required<bool>("terminal"),
        .user = reader.required<User>("user"),
        .supplementalGroups = reader.required<std::vector<std::uint32_t>>("supplementalGroups"),
        .rlimits = reader.required<std::vector<Rlimit>>("rlimits"),
    };
}

pallinor::Json ProcessConfiguration::toJSON() const {
    return ObjectWriter()
        .set("executable", executable)
        .set("arguments", arguments)
        .set("environment", environment)
        .set("workingDirectory", workingDirectory)
        .set("terminal", terminal)
        .set("user", user)
        .set("supplementalGroups", supplementalGroups)
        .set("rlimits", rlimits)
        .take();
}

} // namespace ContainerResource
