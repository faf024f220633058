/*
 * Reads and writes the options for creating and for stopping a container; each record has one
 * required key and one optional key.
 */
#include "ContainerResource/Container/ContainerOptions.h"

#include "app/base/JsonWriter.h"

namespace ContainerResource {

// A missing "autoRemove" fails rather than defaulting to false. Without an override,
// Bundle::create() clones the root file system it is given, if any.
ContainerCreateOptions ContainerCreateOptions::fromJSON(const pallinor::ObjectReader& reader) {
    return ContainerCreateOptions{.autoRemove = reader.required<bool>("autoRemove"),
                                  .rootFsOverride = reader.optional<Filesystem>("rootFsOverride")};
}

pallinor::Json ContainerCreateOptions::toJSON() const {
    return pallinor::ObjectWriter().set("autoRemove", autoRemove).setOptional("rootFsOverride", rootFsOverride).take();
}

ContainerStopOptions ContainerStopOptions::fromJSON(const pallinor::ObjectReader& reader) {
    // The timeout is a signed 32-bit count of seconds, and its sign is not checked here. A missing
    // signal stays nullopt, leaving the choice to the code that stops the container.
    return ContainerStopOptions{.timeoutInSeconds = reader.required<std::int32_t>("timeoutInSeconds"),
                                .signal = reader.optional<std::string>("signal")};
}

pallinor::Json ContainerStopOptions::toJSON() const {
    return pallinor::ObjectWriter().set("timeoutInSeconds", timeoutInSeconds).setOptional("signal", signal).take();
}

} // namespace ContainerResource
