// AWSProfileStore: reads and extends the user's two AWS files, ~/.aws/config and ~/.aws/credentials.
// Loading finds every profile the AWS command line could run with, classifies and merges them into one sorted
// list, and never fails (an unreadable file gives no profiles and a log line). Appending refuses a duplicate
// name (AWSProxyError) and names or values that would add lines of their own (AWSProfileStoreError), backs up
// both files (five newest kept), then rewrites the target keeping its mode (0600 for a new file, a new ~/.aws
// 0700). Stateless: every call reads the files anew on the caller's thread; file errors are std::system_error
// or std::filesystem::filesystem_error.
//   const std::vector<AWSProfile> profiles = AWSProfileStore::loadProfiles();
//   AWSProfileStore::appendStaticCredentialsProfile("dev", keyId, secret, std::nullopt);
#pragma once

#include "app/aws/AWSRecords.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pallinor {

class AWSProfileStore {
public:
    struct INISection {
        std::string name;                          // between the brackets, exactly as written
        std::map<std::string, std::string> values; // key trimmed and lower-cased, value trimmed; last one wins
    };

    AWSProfileStore() = delete;

    // $HOME when set, else the account's home directory.
    static std::filesystem::path realHomeDirectory();

    static std::vector<AWSProfile> loadProfiles(const std::optional<std::filesystem::path>& homeDirectory = {});
    static std::vector<AWSProfile> parseProfilesFromFile(const std::filesystem::path& file, const std::string& source);
    static std::vector<AWSProfile> parseProfiles(std::string_view content, const std::string& source);
    static std::vector<INISection> parseINI(std::string_view content);
    static std::optional<std::string> runnableProfileName(std::string_view sectionName);
    static std::optional<Date> modificationDate(const std::filesystem::path& file);

    static void backupAWSFiles(const std::optional<std::filesystem::path>& homeDirectory = {});
    static void backupFile(const std::filesystem::path& file, std::size_t keep);

    static void appendAssumeRoleProfile(const std::string& name, const std::string& roleArn,
                                        const std::string& sourceProfile, const std::optional<std::string>& region,
                                        const std::optional<std::string>& output,
                                        const std::optional<std::string>& mfaSerial,
                                        const std::optional<std::string>& externalId,
                                        const std::optional<std::string>& durationSeconds,
                                        const std::optional<std::string>& roleSessionName,
                                        const std::optional<std::filesystem::path>& homeDirectory = {});
    static void appendStaticCredentialsProfile(const std::string& name, const std::string& accessKeyId,
                                               const std::string& secretAccessKey,
                                               const std::optional<std::string>& sessionToken,
                                               const std::optional<std::filesystem::path>& homeDirectory = {});
};

} // namespace pallinor
