/*
 * Keeps a machine's definition valid by checking its name in the one constructor that takes the
 * fields, which fromJSON also goes through. The name is stored as typed but judged lower-cased,
 * and dnsName lower-cases it again, so names that differ only in case share one DNS name.
 */
#include "Services/MachineAPIService/Client/MachineConfiguration.h"

#include "Cofferly/ContainerRuntimeError.h"

#include "app/base/JsonWriter.h"
#include "app/base/TextPattern.h"
#include "app/base/UnicodeText.h"

#include <utility>

namespace MachineAPIClient {
namespace {

constexpr std::size_t maximumNameLength = 57;

// The length is judged first, so a name that is too long and malformed reports only its length.
void requireValidName(const std::string& id) {
    using Cofferly::ContainerRuntimeError;
    // Counts what a reader sees as characters, not bytes: 57 pass and 58 are refused.
    if (pallinor::graphemeClusterCount(id) > maximumNameLength) {
        throw ContainerRuntimeError(ContainerRuntimeError::Code::invalidArgument,
                                    "machine name cannot be longer than " + std::to_string(maximumNameLength));
    }
    // The optional group lets a single character such as "a" pass, while an empty name, "-dev" and
    // "dev-" fail. Being static, the pattern is built once.
    static const pallinor::TextPattern name("[a-z0-9]([a-z0-9-]*[a-z0-9])?");
    if (!name.matchesWhole(pallinor::lowercased(id))) {
        throw ContainerRuntimeError(ContainerRuntimeError::Code::invalidArgument,
                                    "machine name '" + id +
                                        "' must start and end with a lowercase letter or digit, and contain only "
                                        "lowercase letters, digits, and hyphens");
    }
}

} // namespace

MachineConfiguration::MachineConfiguration(std::string id, ContainerResource::ImageDescription image,
                                           Cofferly::OCIPlatform platform, UserSetup userSetup)
    : id_(std::move(id))
    , image_(std::move(image))
    , platform_(std::move(platform))
    , userSetup_(std::move(userSetup)) {
    // Checks the member because the parameter has been moved from by now. Throwing here means that
    // no object comes into being.
    requireValidName(id_);
}

std::string MachineConfiguration::dnsName() const {
    return pallinor::lowercased(id_) + "." + std::string(defaultDNSDomain);
}

std::vector<std::string> MachineConfiguration::processEnvironment() const {
    return {
        "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
        "CONTAINER_MACHINE_ID=" + id_,
        "CONTAINER_USER=" + userSetup_.username,
        "CONTAINER_HOME=" + home(),
        "CONTAINER_UID=" + std::to_string(userSetup_.uid),
        "CONTAINER_GID=" + std::to_string(userSetup_.gid),
    };
}

MachineConfiguration MachineConfiguration::fromJSON(const pallinor::ObjectReader& reader) {
    std::string id = reader.required<std::string>("id");
    auto image = reader.required<ContainerResource::ImageDescription>("image");
    auto platform = reader.required<Cofferly::OCIPlatform>("platform");
    std::optional<UserSetup> userSetup = reader.optional<UserSetup>("userSetup");
    // The account falls back to whoever runs the reading process, so one file without "userSetup"
    // can give different accounts to different readers; toJSON writes the account out, which
    // settles it.
    return MachineConfiguration(std::move(id), std::move(image), std::move(platform),
                                userSetup ? std::move(*userSetup) : UserSetup::current());
}

pallinor::Json MachineConfiguration::toJSON() const {
    return pallinor::ObjectWriter()
        .set("id", id_)
        .set("image", image_)
        .set("platform", platform_)
        .set("userSetup", userSetup_)
        .take();
}

} // namespace MachineAPIClient
