// AWSCredentialProxyRecord: one running credential server as the AWS profiles screen lists it. A plain value.
//   for (const AWSCredentialProxyRecord& record : manager.records()) show(record.containerID, record.port);
#pragma once

#include "app/base/Date.h"
#include "app/base/UUID.h"

#include <cstdint>
#include <optional>
#include <string>

namespace pallinor {

struct AWSCredentialProxyRecord {
    UUID id;                 // the grant; also the token directory's name
    std::string containerID; // "pending-<id>" until bound
    std::int32_t helperPID = 0;
    std::uint16_t port = 0;
    std::string tokenPath;
    std::string tokenDirectory;
    std::string profile;
    std::string region;
    Date createdAt;
    std::optional<Date> lastRequestAt;
    std::optional<std::string> accountId;
    std::optional<std::string> arn;
    std::optional<Date> credentialExpiration;

    friend bool operator==(const AWSCredentialProxyRecord&, const AWSCredentialProxyRecord&) = default;
};

} // namespace pallinor
