/*
 * Sends one request to the images service through a client made for that call, and returns the
 * reply.
 */
#include "Services/ContainerImagesService/Client/ImagesServiceRequest.h"

#include "ContainerXPC/XPCClient.h"

namespace ContainerImagesServiceClient {

XPCMessage sendToImagesService(const XPCMessage& request, std::stop_token stop) {
    ContainerXPC::XPCClient client(imagesService);
    return client.send(request, std::nullopt, std::move(stop));
}

} // namespace ContainerImagesServiceClient
