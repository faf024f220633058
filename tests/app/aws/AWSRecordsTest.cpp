/*
 * Checks the small AWS record types: when credentials are still usable, when a launch counts as
 * high risk, how dates and records pass through JSON, and what the error messages say. The expiry
 * and date tests share one fixed instant, so they do not depend on the clock. Records are written
 * with toJSON and read back with readJson, which must either restore an equal value or throw.
 */
#include "app/aws/AWSRecords.h"
#include "app/aws/AWSDateCoding.h"
#include "app/aws/AWSProxyError.h"
#include "app/base/JsonReader.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace pallinor {
namespace {

// The date tests also spell this instant out as text, so a new value here means changing those
// strings as well.
const Date now = Date::fromUnixSeconds(1'741'064'767.0); // 2025-03-04T05:06:07Z

// The limit is strict: exactly 300 seconds left is already too little, 301 is enough. Credentials
// without an expiry stay usable.
TEST(AWSCredentialSetTest, IsUsableOnlyWithMoreThanFiveMinutesLeft) {
    const auto expiringIn = [](double seconds) {
        return AWSCredentialSet{"k", "s", std::nullopt, Date::fromUnixSeconds(now.unixSeconds() + seconds)};
    };
    EXPECT_TRUE((AWSCredentialSet{"k", "s", std::nullopt, std::nullopt}).isUsable(now));
    EXPECT_FALSE(expiringIn(300).isUsable(now));
    EXPECT_TRUE(expiringIn(301).isUsable(now));
    EXPECT_FALSE(expiringIn(-1).isUsable(now));
}

// A row without an ARN leaves the context without an identity, which is how the label is tested
// alone.
struct HighRiskCase {
    std::string name;
    std::optional<std::string> arn;
    std::optional<AWSAccountLabel> label;
    bool highRisk;
};

class HighRiskTest : public ::testing::TestWithParam<HighRiskCase> {};

TEST_P(HighRiskTest, FollowsLabelThenArn) {
    const HighRiskCase& row = GetParam();
    AWSResolvedLaunchContext context{
        {"p", AWSProfileType::named, std::nullopt, "config", false}, "eu-west-1", "x", std::nullopt, row.label};
    if (row.arn) {
        context.identity = AWSIdentity{"1", *row.arn, std::nullopt};
    }
    EXPECT_EQ(context.isHighRisk(), row.highRisk);
}

// The random id makes two calls with the same arguments unequal, so a test that compares labels
// must keep the one it made.
AWSAccountLabel label(const std::string& text, bool flag) {
    return AWSAccountLabel{UUID::random(), "1", text, flag};
}

// Without a label nothing is high risk, not even an admin ARN. With one, any of three things
// suffices: its flag, production wording in its text, or an admin role in the ARN. Both texts
// match in any case, as "PROD-eu" and "role/Admin" show.
INSTANTIATE_TEST_SUITE_P(
    Table, HighRiskTest,
    ::testing::Values(HighRiskCase{"admin_arn_without_label", "arn:aws:iam::1:role/ADMIN", std::nullopt, false},
                      HighRiskCase{"admin_arn_with_plain_label", "arn:aws:iam::1:role/Admin", label("dev", false),
                                   true},
                      HighRiskCase{"plain_arn_with_plain_label", "arn:aws:iam::1:role/dev", label("dev", false), false},
                      HighRiskCase{"production_label_no_identity", std::nullopt, label("Production", false), true},
                      HighRiskCase{"prod_upper_label", std::nullopt, label("PROD-eu", false), true},
                      HighRiskCase{"flagged_label", std::nullopt, label("sandbox", true), true},
                      HighRiskCase{"plain_label_no_identity", std::nullopt, label("sandbox", false), false}),
    test::CaseName());

TEST(AWSDateCodingTest, ReadsBothFormsAndRejectsOthersWithTheirText) {
    // The third text is the same instant as the first: 07:06:07 at two hours ahead of UTC is
    // 05:06:07Z.
    const Json dates = Json::array({"2025-03-04T05:06:07Z", "2025-03-04T05:06:07.890Z", "2025-03-04T07:06:07+02:00"});
    const Date plain = readAWSDate(ValueReader(dates[0]));
    EXPECT_EQ(plain, now);
    // A tolerance is used because .89 has no exact binary form, so the sum here and the parsed
    // value may differ in the last bits.
    EXPECT_NEAR(readAWSDate(ValueReader(dates[1])).unixSeconds(), now.unixSeconds() + 0.89, 1e-6);
    EXPECT_EQ(readAWSDate(ValueReader(dates[2])), plain);
    const Json blank("2025-03-04 05:06:07");
    try {
        readAWSDate(ValueReader(blank));
        FAIL() << "a blank in place of the T was accepted";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
        EXPECT_EQ(error.description(), "Invalid AWS date: 2025-03-04 05:06:07");
    }
}

// The fuzzing found a credential set expiring in the year 653 overflowing when written back.
TEST(AWSDateCodingTest, ADateBeforeTheClockIsWrittenAsItsEarliestInstant) {
    // A system_clock counting nanoseconds in 64 bits reaches about 292 years back from 1970, into
    // September 1677. Year 653 lies far below that, so the written text is the clock's earliest
    // instant with its fraction cut to milliseconds.
    const Json text("0653-01-02T03:04:05.000Z");
    const Date early = readAWSDate(ValueReader(text));
    EXPECT_EQ(awsTimestamp(early), "1677-09-21T00:12:43.145Z");
}

TEST(AWSDateCodingTest, EncoderWritesMillisecondsAndSortsKeys) {
    const AWSTokenMetadata metadata{"sha256:ab", "dev", "eu-west-1",
                                    "pending-X", now,   Date::fromUnixSeconds(now.unixSeconds() + 86'400)};
    const std::string text = encodeAWSDateJSON(metadata.toJSON());
    EXPECT_NE(text.find("\"createdAt\": \"2025-03-04T05:06:07.000Z\""), std::string::npos) << text;
    const std::vector<std::string> keys{"containerId", "createdAt", "expiresAt", "profile", "region", "tokenHash"};
    // Starting at zero works for the first key too, since the opening brace puts its quote at a
    // later position. Each key must then be found beyond the one before, which proves the sorted
    // order without fixing the layout.
    std::size_t at = 0;
    for (const std::string& key : keys) {
        const std::size_t found = text.find("\"" + key + "\"");
        ASSERT_NE(found, std::string::npos) << key;
        EXPECT_GT(found, at) << key;
        at = found;
    }
    EXPECT_NE(text.find('\n'), std::string::npos); // indented
}

// An absent region is left out of the JSON altogether, not written as null. A required key is
// different: once isHighRisk is erased, reading throws instead of assuming false.
TEST(AWSRecordsTest, JSONFormsReadBackAndRefuseMissingKeys) {
    const AWSProfile profile{"dev", AWSProfileType::sso, std::nullopt, "config", true};
    const Json json = profile.toJSON();
    EXPECT_FALSE(json.contains("region"));
    EXPECT_EQ(json["type"], "SSO");
    EXPECT_EQ(readJson<AWSProfile>(json), profile);

    const AWSAccountLabel stored = label("prod", true);
    EXPECT_EQ(readJson<AWSAccountLabel>(stored.toJSON()), stored);
    Json missing = stored.toJSON();
    missing.erase("isHighRisk");
    EXPECT_THROW(readJson<AWSAccountLabel>(missing), DecodingError);

    EXPECT_EQ(rawValue(AWSProfileType::named), "profile");
    EXPECT_EQ(rawValue(AWSProfileType::assumeRole), "assume-role");
    // Raw values are matched by exact case: "SSO" is the written form, so "sso" is refused.
    EXPECT_THROW(readJson<AWSProfileType>(Json("sso")), DecodingError);
}

TEST(AWSProxyErrorTest, MessagesQuoteNamesAsGiven) {
    using Case = AWSProxyError::Case;
    // The blanks around the name must survive, so that a user can see why a padded name was not
    // found. For commandFailed the given text is the whole message, even when it is empty.
    EXPECT_STREQ(AWSProxyError(Case::profileNotFound, " dev ").what(), "AWS profile ' dev ' was not found.");
    EXPECT_STREQ(AWSProxyError(Case::profileAlreadyExists, "dev").what(), "AWS profile 'dev' already exists.");
    EXPECT_STREQ(AWSProxyError(Case::regionRequired, "dev").what(),
                 "Choose a region before enabling AWS credentials for profile 'dev'.");
    EXPECT_STREQ(AWSProxyError(Case::commandFailed, "").what(), "");
    EXPECT_STREQ(AWSProxyError(Case::awsCLINotConfigured).what(), "AWS CLI mode requires an AWS CLI binary path.");
    EXPECT_STREQ(AWSProxyError(Case::sdkModeUnavailable).what(),
                 "SDK mode is not implemented yet. Use CLI mode for AWS credential proxy.");
    EXPECT_STREQ(AWSProxyError(Case::helperStartFailed).what(), "Could not start the AWS credential proxy helper.");
}

} // namespace
} // namespace pallinor
