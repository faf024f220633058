// MachineConfiguration: a machine's definition: its name, the image and platform it was made from and the
// account made inside it, with the values that follow from them. The name is judged whenever a definition is
// made, in code or from JSON: at most 57 user-perceived characters, then, lower-cased, letters, digits and
// inner hyphens; a bad name throws ContainerRuntimeError(invalidArgument) and no definition exists. JSON has
// "id", "image", "platform" (required) and "userSetup" (absent: the reading process's own user). A plain value.
//   const MachineConfiguration machine("Dev-Box", image, platform, UserSetup::current());
//   machine.dnsName();   // "dev-box.machine"
#pragma once

#include "Services/MachineAPIService/Client/UserSetup.h"

#include "ContainerResource/Image/ImageDescription.h"

#include "Cofferly/OCIPlatform.h"

#include <string>
#include <string_view>
#include <vector>

namespace MachineAPIClient {

class MachineConfiguration {
public:
    static constexpr int containerUUIDLength = 6;
    static constexpr std::string_view defaultDNSDomain = "machine";

    MachineConfiguration(std::string id, ContainerResource::ImageDescription image, Cofferly::OCIPlatform platform,
                         UserSetup userSetup);

    const std::string& id() const { return id_; }
    const ContainerResource::ImageDescription& image() const { return image_; }
    const Cofferly::OCIPlatform& platform() const { return platform_; }
    const UserSetup& userSetup() const { return userSetup_; }

    ContainerResource::ProcessConfiguration::User user() const { return userSetup_.user(); }
    std::string home() const { return userSetup_.home(); }
    // The lower-cased name in the machine domain; the host name adds the final dot of a fully qualified name.
    std::string dnsName() const;
    std::string dnsHostname() const { return dnsName() + "."; }
    // PATH, then CONTAINER_MACHINE_ID (the name as stored), _USER, _HOME, _UID and _GID, as "NAME=value".
    std::vector<std::string> processEnvironment() const;

    static MachineConfiguration fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON() const;

private:
    std::string id_;
    ContainerResource::ImageDescription image_;
    Cofferly::OCIPlatform platform_;
    UserSetup userSetup_;
};

} // namespace MachineAPIClient
