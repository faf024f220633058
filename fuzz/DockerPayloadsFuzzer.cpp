// What the Docker Engine and the docker command line send: container, image, network and volume lists, events,
// info, statistics, container summaries, search results and a context's inspection. Only DecodingError and
// DockerSocketError (an unexpected reply) may escape.
#include "FuzzInput.h"

#include "app/base/Date.h"
#include "app/base/DecodingError.h"
#include "app/docker/DockerCLI.h"
#include "app/docker/DockerContainerSummaryPayload.h"
#include "app/docker/DockerRows.h"
#include "app/docker/DockerSocket.h"
#include "app/docker/DockerSocketError.h"
#include "app/docker/DockerStatsPayload.h"
#include "app/model/ContainerStatsPayload.h"
#include "app/model/DockerInfoPayload.h"

#include <vector>

// The first byte modulo 12 picks the reader and the bytes after it are the reply: a first byte of
// 13 gives 13 % 12 = 1, the image list. No input at all gives choice 0 with an empty reply.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pallinor;
    const fuzz::Input input(data, size);
    const std::string_view reply = input.rest();
    // A fixed instant, not the clock, so that replaying an input takes the same path each time.
    const Date at = Date::fromUnixSeconds(1'700'000'000.0);
    // Results are dropped, since only what is thrown matters here. An exception of a type not
    // caught below leaves the function and ends the run.
    try {
        switch (input.choice(12)) {
        case 0:
            parseContainers(reply);
            break;
        case 1:
            // The rows go on to the code that uses them, which must cope with whatever values a
            // reply put there.
            for (const ImageRow& row : parseImages(reply)) {
                imageDeletionReference(row);
            }
            break;
        case 2:
            parseNetworks(reply);
            break;
        case 3:
            parseVolumes(reply);
            break;
        case 4:
            for (const Json& event : parseEvents(reply)) {
                formatEvent(event);
            }
            break;
        case 5:
            decodeJson<DockerInfoPayload>(reply);
            break;
        case 6:
            // Decoding and the snapshot share the try block, so the snapshot is held to the same
            // two error types.
            decodeJson<DockerStatsPayload>(reply).snapshot(at);
            break;
        case 7:
            decodeJson<std::vector<DockerContainerSummaryPayload>>(reply);
            break;
        case 8:
            decodeJson<ContainerStatsPayload>(reply);
            break;
        case 9:
            DockerCLI::parseSearchResults(reply);
            break;
        case 10:
            DockerSocket::parseSocketPath(reply);
            break;
        // Reached only by remainder 11. A new case needs a larger count in choice(12), which also
        // sends existing corpus inputs to other readers.
        default:
            DockerSocket::parseEventsTimestamp(std::string(reply));
        }
    } catch (const DecodingError&) {
    } catch (const DockerSocketError&) {
    }
    return 0;
}
