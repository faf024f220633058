// ImagesServiceRequest: the images service's name, one request sent on a connection of its own that closes once
// the request is over, and the reading of the JSON values its replies must carry. No images-service request has
// a reply time-out: a stop has no effect, and a request waits however long the service works.
//   XPCMessage reply = sendToImagesService(makeRequest(ImagesServiceXPCRoute::imageList));
//   auto images = receivedJson<std::vector<ImageDescription>>(reply, ImagesServiceXPCKeys::imageDescriptions);
#pragma once

#include "Cofferly/ContainerRuntimeError.h"
#include "ContainerXPC/XPCMessage.h"
#include "Services/ContainerAPIService/Client/XPCMessageVocabulary.h"
#include "Services/ContainerImagesService/Client/ImagesServiceXPCKeys.h"
#include "Services/ContainerImagesService/Client/ImagesServiceXPCRoute.h"

#include <stop_token>
#include <string>

namespace ContainerImagesServiceClient {

using ContainerAPIClient::decodedJson;
using ContainerAPIClient::int64;
using ContainerAPIClient::makeRequest;
using ContainerAPIClient::set;
using ContainerAPIClient::setJson;
using ContainerAPIClient::string;
using ContainerAPIClient::uint64;
using ContainerXPC::XPCMessage;

inline constexpr const char* imagesService = "div.azeva.ririzurud.core.container-core-images";

XPCMessage sendToImagesService(const XPCMessage& request, std::stop_token stop = {});

// The record under the key; ContainerRuntimeError empty "<key> not received" when the reply holds none, and
// pallinor::DecodingError when it is not the record's JSON.
template<class Record>
Record receivedJson(const XPCMessage& reply, ImagesServiceXPCKeys key) {
    std::optional<Record> record = decodedJson<Record>(reply, key);
    if (!record) {
        throw Cofferly::ContainerRuntimeError(Cofferly::ContainerRuntimeError::Code::empty,
                                              std::string(keyName(key)) + " not received");
    }
    return std::move(*record);
}

} // namespace ContainerImagesServiceClient
