// AWSRecords: the value records of the AWS side: a profile of the AWS files, a caller identity, a credential
// set, an account label, a profile test, a resolved and a prepared launch, a launch's AWS options and the
// metadata of a credential grant. Plain values: copy freely, no shared state, nothing here does input or output.
// JSON forms read strictly (a missing required key fails the whole value); dates are AWS time stamps.
//   const AWSCredentialSet set = readJson<AWSCredentialSet>(json);
//   if (set.isUsable(Date::now())) hand(set);
//   if (context.isHighRisk()) warn("This container will receive AWS credentials for a high-risk account.");
#pragma once

#include "app/aws/AWSEnumerations.h"
#include "app/base/Date.h"
#include "app/base/Json.h"
#include "app/base/UUID.h"

#include <optional>
#include <string>
#include <vector>

namespace pallinor {

class ObjectReader;

struct AWSProfile {
    std::string name;
    AWSProfileType type = AWSProfileType::named;
    std::optional<std::string> region; // never empty when present
    std::string source;                // "config", "credentials" or "config, credentials"
    bool isSSO = false;

    Json toJSON() const;
    static AWSProfile fromJSON(const ObjectReader& reader);
    friend bool operator==(const AWSProfile&, const AWSProfile&) = default;
};

struct AWSIdentity {
    std::string accountId;
    std::string arn;
    std::optional<std::string> userId;

    Json toJSON() const;
    static AWSIdentity fromJSON(const ObjectReader& reader);
    friend bool operator==(const AWSIdentity&, const AWSIdentity&) = default;
};

struct AWSCredentialSet {
    std::string accessKeyId;
    std::string secretAccessKey;
    std::optional<std::string> sessionToken;
    std::optional<Date> expiration;

    // May still be handed out: no expiry, or one strictly later than five minutes from now.
    bool isUsable(Date now) const;

    Json toJSON() const;
    static AWSCredentialSet fromJSON(const ObjectReader& reader);
};

struct AWSAccountLabel {
    UUID id = UUID::random();
    std::string accountId;
    std::string label;
    bool isHighRisk = false;

    Json toJSON() const;
    static AWSAccountLabel fromJSON(const ObjectReader& reader);
    friend bool operator==(const AWSAccountLabel&, const AWSAccountLabel&) = default;
};

struct AWSProfileTestResult {
    UUID id = UUID::random();
    std::string profile;
    std::optional<std::string> region;
    std::string accountId; // empty when no identity was resolved
    std::string arn;
    std::optional<std::string> accountLabel;
    std::optional<Date> credentialExpiration;
    Date testedAt;

    friend bool operator==(const AWSProfileTestResult&, const AWSProfileTestResult&) = default;
};

struct AWSResolvedLaunchContext {
    AWSProfile profile;
    std::string region;       // never empty
    std::string regionSource; // "container override", "profile <name>" or "app default"
    std::optional<AWSIdentity> identity;
    std::optional<AWSAccountLabel> accountLabel;

    bool isHighRisk() const;
    friend bool operator==(const AWSResolvedLaunchContext&, const AWSResolvedLaunchContext&) = default;
};

struct AWSPreparedLaunch {
    UUID helperID;
    std::vector<std::string> arguments;
};

struct AWSContainerLaunchOptions {
    bool enabled = false;
    std::string profileName;
    std::string regionOverride; // blank means none
};

struct AWSTokenMetadata {
    std::string tokenHash; // "sha256:" and 64 lower-case hex digits; never the token itself
    std::string profile;
    std::string region;
    std::string containerId; // "pending-<grant id>", never updated
    Date createdAt;
    Date expiresAt;

    Json toJSON() const;
    static AWSTokenMetadata fromJSON(const ObjectReader& reader);
};

} // namespace pallinor
