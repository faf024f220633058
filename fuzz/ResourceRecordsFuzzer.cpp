// The container system's resource records and the runtime package's JSON values, as the services and image
// stores send them: containers, their configuration and process, filesystems, ports and sockets, images, networks
// and attachments, volumes, registry logins, labels, the OCI records, guest kernels, addresses and subnets.
// Reading fails only with the records' own errors; what reads writes back to JSON that reads equal.
#include "FuzzInput.h"

#include "Cofferly/CIDR.h"
#include "Cofferly/ContainerRuntimeError.h"
#include "Cofferly/FileURL.h"
#include "Cofferly/GuestKernel.h"
#include "Cofferly/IPAddress.h"
#include "Cofferly/MACAddr.h"
#include "Cofferly/OCIDescriptor.h"
#include "Cofferly/OCIImageConfig.h"
#include "Cofferly/OCIPlatform.h"
#include "ContainerResource/Common/AppError.h"
#include "ContainerResource/Common/ResourceLabels.h"
#include "ContainerResource/Container/ContainerConfiguration.h"
#include "ContainerResource/Container/ContainerListFilters.h"
#include "ContainerResource/Container/ContainerOptions.h"
#include "ContainerResource/Container/ContainerSnapshot.h"
#include "ContainerResource/Container/Filesystem.h"
#include "ContainerResource/Container/ManagedContainer.h"
#include "ContainerResource/Container/ProcessConfiguration.h"
#include "ContainerResource/Container/PublishPort.h"
#include "ContainerResource/Container/PublishSocket.h"
#include "ContainerResource/Image/ImageDescription.h"
#include "ContainerResource/Image/ImageResource.h"
#include "ContainerResource/Network/Attachment.h"
#include "ContainerResource/Network/NetworkConfiguration.h"
#include "ContainerResource/Registry/RegistryResource.h"
#include "ContainerResource/Volume/VolumeConfiguration.h"

#include <array>
#include <filesystem>

namespace {

using namespace ContainerResource;
using namespace Cofferly;
using RoundTrip = void (*)(const pallinor::Json&);

// The first byte of a seed names its record by its place here: append, never reorder.
constexpr std::array<RoundTrip, 31> records{
    pallinor::fuzz::checkJsonRoundTrip<ContainerSnapshot>,
    pallinor::fuzz::checkJsonRoundTrip<ContainerStatus>,
    pallinor::fuzz::checkJsonRoundTrip<ManagedContainer>,
    pallinor::fuzz::checkJsonRoundTrip<ContainerConfiguration>,
    pallinor::fuzz::checkJsonRoundTrip<ProcessConfiguration>,
    pallinor::fuzz::checkJsonRoundTrip<Filesystem>,
    pallinor::fuzz::checkJsonRoundTrip<PublishPort>,
    pallinor::fuzz::checkJsonRoundTrip<PublishSocket>,
    pallinor::fuzz::checkJsonRoundTrip<ContainerListFilters>,
    pallinor::fuzz::checkJsonRoundTrip<ContainerStats>,
    pallinor::fuzz::checkJsonRoundTrip<ContainerCreateOptions>,
    pallinor::fuzz::checkJsonRoundTrip<ContainerStopOptions>,
    pallinor::fuzz::checkJsonRoundTrip<ImageDescription>,
    pallinor::fuzz::checkJsonRoundTrip<ImageResource>,
    pallinor::fuzz::checkJsonRoundTrip<NetworkConfiguration>,
    pallinor::fuzz::checkJsonRoundTrip<NetworkResource>,
    pallinor::fuzz::checkJsonRoundTrip<Attachment>,
    pallinor::fuzz::checkJsonRoundTrip<AttachmentConfiguration>,
    pallinor::fuzz::checkJsonRoundTrip<VolumeConfiguration>,
    pallinor::fuzz::checkJsonRoundTrip<VolumeResource>,
    pallinor::fuzz::checkJsonRoundTrip<RegistryResource>,
    pallinor::fuzz::checkJsonRoundTrip<ResourceLabels>,
    pallinor::fuzz::checkJsonRoundTrip<OCIImageConfig>,
    pallinor::fuzz::checkJsonRoundTrip<OCIIndex>,
    pallinor::fuzz::checkJsonRoundTrip<OCIManifest>,
    pallinor::fuzz::checkJsonRoundTrip<OCIPlatform>,
    pallinor::fuzz::checkJsonRoundTrip<GuestKernel>,
    pallinor::fuzz::checkJsonRoundTrip<IPv4CIDR>,
    pallinor::fuzz::checkJsonRoundTrip<IPv6CIDR>,
    pallinor::fuzz::checkJsonRoundTrip<IPAddr>,
    pallinor::fuzz::checkJsonRoundTrip<MACAddr>,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const pallinor::fuzz::Input input(data, size);
    try {
        records[input.choice(records.size())](pallinor::parseJson(input.rest()));
    } catch (const pallinor::DecodingError&) {
    } catch (const ContainerRuntimeError&) {
    } catch (const AppError&) {
    } catch (const FileURLError&) {
    }
    return 0;
}
