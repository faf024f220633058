// ContainerConfiguration: everything a container is created from. It carries values and checks nothing beyond
// the JSON structure; the nested records check their own. Reading takes defaults for every key but "id",
// "image" and "initProcess" (a null "networks" fails); a read without "creationDate" gets the Unix epoch while
// the constructor takes the current time. Writers take a date coding. Plain values.
//   ContainerConfiguration config("web", image, process);
//   config.resources.memoryInBytes = mibToBytes(2048);
//   const std::string text = pallinor::dumpJson(config.toJSON());
#pragma once

#include "ContainerResource/Common/DateCoding.h"
#include "ContainerResource/Container/Filesystem.h"
#include "ContainerResource/Container/ProcessConfiguration.h"
#include "ContainerResource/Container/PublishPort.h"
#include "ContainerResource/Container/PublishSocket.h"
#include "ContainerResource/Image/ImageDescription.h"
#include "ContainerResource/Network/Attachment.h"

#include "Cofferly/OCIPlatform.h"

#include "app/base/Date.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ContainerResource {

struct ContainerConfiguration {
    struct DNSConfiguration {
        // Nothing in this system reads it.
        static inline const std::vector<std::string> defaultNameservers = {"1.1.1.1"};

        std::vector<std::string> nameservers;
        std::optional<std::string> domain;
        std::vector<std::string> searchDomains;
        std::vector<std::string> options;

        static DNSConfiguration fromJSON(const pallinor::ObjectReader& reader);
        pallinor::Json toJSON() const;
    };

    struct Resources {
        std::int64_t cpus = 4;
        std::uint64_t memoryInBytes = 1'073'741'824;
        std::optional<std::uint64_t> storage;
        std::int64_t cpuOverhead = 1;

        static Resources fromJSON(const pallinor::ObjectReader& reader);
        pallinor::Json toJSON() const;
    };

    ContainerConfiguration(std::string id, ImageDescription image, ProcessConfiguration process);

    std::string id{};
    ImageDescription image;
    std::vector<Filesystem> mounts{};
    std::vector<PublishPort> publishedPorts{};
    std::vector<PublishSocket> publishedSockets{};
    std::map<std::string, std::string> labels{};
    std::map<std::string, std::string> sysctls{};
    std::vector<AttachmentConfiguration> networks{};
    std::optional<DNSConfiguration> dns{};
    bool rosetta = false;
    ProcessConfiguration initProcess;
    Cofferly::OCIPlatform platform{};
    Resources resources;
    std::string runtimeHandler = "container-runtime-linux";
    bool virtualization = false;
    bool ssh = false;
    bool readOnly = false;
    bool useInit = false;
    std::vector<std::string> capAdd{};
    std::vector<std::string> capDrop{};
    std::optional<std::uint64_t> shmSize{};
    std::optional<std::string> stopSignal{};
    std::optional<std::vector<std::string>> maskedPaths{};
    std::optional<std::vector<std::string>> readonlyPaths{};
    pallinor::Date creationDate{};

    static ContainerConfiguration fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON(DateCoding coding = DateCoding::secondsSinceReferenceDate) const;
};

} // namespace ContainerResource
