// MachineFixtures: the smallest valid values the machine records are built from in tests.
//   const MachineConfiguration machine = sampleConfiguration("dev");
#pragma once

#include "Services/MachineAPIService/Client/MachineConfiguration.h"

#include <utility>

#include <string>

namespace MachineAPIClient::test {

// The digest has the sha256 form, 64 hex digits, but is made up, so nothing can be fetched by it.
inline ContainerResource::ImageDescription sampleImage() {
    return ContainerResource::ImageDescription{
        .reference = "registry.local/machines/debian:12",
        .descriptor = Cofferly::OCIDescriptor{.mediaType = "application/vnd.oci.image.index.v1+json",
                                              .digest = "sha256:" + std::string(64, 'a'),
                                              .size = 512}};
}

// A malformed id throws from the constructor, which the name tests rely on. The default account is
// also written out in expected JSON and environment values, so changing it here breaks those
// tests.
inline MachineConfiguration sampleConfiguration(const std::string& id,
                                                UserSetup user = UserSetup{.username = "dev", .uid = 501, .gid = 20}) {
    return MachineConfiguration(id, sampleImage(), Cofferly::OCIPlatform::parse("linux/arm64"), std::move(user));
}

} // namespace MachineAPIClient::test
