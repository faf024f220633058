/*
 * Converts the AWS records to and from JSON and answers two questions about them: whether
 * credentials last long enough to be handed out, and whether a launch counts as high-risk. A
 * record's toJSON and fromJSON must agree on key names, or saved values could not be read back.
 * Dates and ids travel through the small helpers at the top, which the fromJSON functions share.
 */
#include "app/aws/AWSRecords.h"

#include "app/aws/AWSDateCoding.h"
#include "app/base/JsonReader.h"
#include "app/base/JsonWriter.h"
#include "app/base/UnicodeText.h"

namespace pallinor {
namespace {

constexpr double usableMarginSeconds = 300.0;

// Case-insensitive containment by the Unicode simple lower-case mapping.
bool containsIgnoringCase(std::string_view text, std::string_view part) {
    return lowercased(text).find(lowercased(part)) != std::string::npos;
}

// Fetches the raw value first, so an absent key gives nullopt while a present one still has to get
// through readAWSDate.
std::optional<Date> optionalDate(const ObjectReader& reader, std::string_view key) {
    const std::optional<ValueReader> value = reader.optional<ValueReader>(key);
    if (!value) {
        return std::nullopt;
    }
    return readAWSDate(*value);
}

Date requiredDate(const ObjectReader& reader, std::string_view key) {
    return readAWSDate(reader.required<ValueReader>(key));
}

UUID readUUID(const ValueReader& value) {
    const std::optional<UUID> id = UUID::parse(value.read<std::string>());
    if (!id) {
        value.fail(DecodingError::Kind::dataCorrupted, "not a UUID");
    }
    // The dereference relies on fail() not returning.
    return *id;
}

} // namespace

Json AWSProfile::toJSON() const {
    return ObjectWriter()
        .set("name", name)
        .set("type", type)
        .setOptional("region", region)
        .set("source", source)
        .set("isSSO", isSSO)
        .take();
}

// Values are matched to fields by position, so this list must follow the declaration order in the
// header. Swapping two strings, such as name and source, would still compile.
AWSProfile AWSProfile::fromJSON(const ObjectReader& reader) {
    return AWSProfile{reader.required<std::string>("name"), reader.required<AWSProfileType>("type"),
                      reader.optional<std::string>("region"), reader.required<std::string>("source"),
                      reader.required<bool>("isSSO")};
}

Json AWSIdentity::toJSON() const {
    return ObjectWriter().set("accountId", accountId).set("arn", arn).setOptional("userId", userId).take();
}

AWSIdentity AWSIdentity::fromJSON(const ObjectReader& reader) {
    return AWSIdentity{reader.required<std::string>("accountId"), reader.required<std::string>("arn"),
                       reader.optional<std::string>("userId")};
}

// The comparison is strict: with now at 1000 seconds, an expiration of 1300 is refused and 1301
// passes.
bool AWSCredentialSet::isUsable(Date now) const {
    return !expiration ||
           expiration->timeIntervalSinceReferenceDate() > now.timeIntervalSinceReferenceDate() + usableMarginSeconds;
}

Json AWSCredentialSet::toJSON() const {
    ObjectWriter writer;
    writer.set("accessKeyId", accessKeyId)
        .set("secretAccessKey", secretAccessKey)
        .setOptional("sessionToken", sessionToken);
    // Without an expiration the key is left out, which optionalDate reads back as nullopt.
    if (expiration) {
        writer.set("expiration", awsTimestamp(*expiration));
    }
    return writer.take();
}

AWSCredentialSet AWSCredentialSet::fromJSON(const ObjectReader& reader) {
    return AWSCredentialSet{reader.required<std::string>("accessKeyId"),
                            reader.required<std::string>("secretAccessKey"),
                            reader.optional<std::string>("sessionToken"), optionalDate(reader, "expiration")};
}

Json AWSAccountLabel::toJSON() const {
    return ObjectWriter()
        .set("id", id.text())
        .set("accountId", accountId)
        .set("label", label)
        .set("isHighRisk", isHighRisk)
        .take();
}

// The stored id takes the place of the random default, so a label keeps its id across a save and a
// load.
AWSAccountLabel AWSAccountLabel::fromJSON(const ObjectReader& reader) {
    return AWSAccountLabel{readUUID(reader.required<ValueReader>("id")), reader.required<std::string>("accountId"),
                           reader.required<std::string>("label"), reader.required<bool>("isHighRisk")};
}

// Without an account label the answer is false before the identity is looked at, so "admin" in the
// ARN counts only for a labelled account.
bool AWSResolvedLaunchContext::isHighRisk() const {
    if (!accountLabel) {
        return false;
    }
    // A substring test, so "Production" matches as well as "prod". Either the flag or the label
    // text is enough by itself.
    if (accountLabel->isHighRisk || containsIgnoringCase(accountLabel->label, "prod")) {
        return true;
    }
    return identity && containsIgnoringCase(identity->arn, "admin");
}

Json AWSTokenMetadata::toJSON() const {
    return ObjectWriter()
        .set("tokenHash", tokenHash)
        .set("profile", profile)
        .set("region", region)
        .set("containerId", containerId)
        .set("createdAt", awsTimestamp(createdAt))
        .set("expiresAt", awsTimestamp(expiresAt))
        .take();
}

// Both dates are required here, unlike the expiration of a credential set.
AWSTokenMetadata AWSTokenMetadata::fromJSON(const ObjectReader& reader) {
    return AWSTokenMetadata{reader.required<std::string>("tokenHash"), reader.required<std::string>("profile"),
                            reader.required<std::string>("region"),    reader.required<std::string>("containerId"),
                            requiredDate(reader, "createdAt"),         requiredDate(reader, "expiresAt")};
}

} // namespace pallinor
