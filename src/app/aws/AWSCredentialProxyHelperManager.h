// AWSCredentialProxyHelperManager: owns every credential grant of the running application. A grant gets a
// token directory (token, metadata.json, config, credential-process, fetch-credentials.py) and a credential
// server of its own; the container mounts the directory read-only at /run/aws-credential-proxy.
// The token root lies in a private folder ($XDG_RUNTIME_DIR, else /tmp/pallinor-<uid>, 0700): a grant is refused
// (AWSProxyError helperStartFailed) while that folder or the root is a link or another user's. The root is
// emptied when the manager is made, without following links, and what of it is missing (a cleaner of /tmp may
// remove it while the application runs) is made again, private, before each grant. Files inside keep the file
// system's default modes so that any user in the container can read them.
// Threads: every member is called on the main thread. A server reports hand-outs from its own threads; the
// manager moves them to the main thread through the given executor, and a report that arrives after the manager
// is gone does nothing. The records observer runs on the main thread after each change of records().
// Destroying the manager ends its servers (their threads are joined); their folders are emptied at the next start.
//   AWSCredentialProxyHelperManager manager(std::nullopt, hostNames, postToMainThread);
//   const auto started = manager.startHelper("dev", "eu-west-1", resolver, identity);
//   manager.bind(started.record.id, containerID);
#pragma once

#include "app/aws/AWSCLIResolver.h"
#include "app/aws/AWSCredentialProxyHelper.h"
#include "app/aws/AWSCredentialProxyRecord.h"
#include "app/aws/AWSCredentialProxyRuntimeFiles.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pallinor {

class AWSCredentialProxyHelperManager {
public:
    using MainThreadExecutor = std::function<void(std::function<void()>)>;
    using RecordsObserver = std::function<void(const std::vector<AWSCredentialProxyRecord>&)>;

    struct StartedHelper {
        AWSCredentialProxyRecord record;
        std::string token;
    };

    // `rootDirectory` absent: defaultRootDirectory(). `listenAddress`: the servers' IPv4 address.
    AWSCredentialProxyHelperManager(std::optional<std::filesystem::path> rootDirectory,
                                    AWSCredentialProxyHostNames hostNames, MainThreadExecutor mainThread,
                                    std::string listenAddress = "0.0.0.0");
    ~AWSCredentialProxyHelperManager();
    AWSCredentialProxyHelperManager(const AWSCredentialProxyHelperManager&) = delete;
    AWSCredentialProxyHelperManager& operator=(const AWSCredentialProxyHelperManager&) = delete;

    // Throws AWSProxyError(helperStartFailed), a file error (std::system_error, std::filesystem::filesystem_error)
    // or the server's listening error; no record is made then.
    StartedHelper startHelper(const std::string& profile, const std::string& region, const AWSCLIResolver& resolver,
                              const std::optional<AWSIdentity>& identity);
    void bind(const UUID& helperID, const std::string& containerID);
    void stopHelper(const UUID& id);
    void stopHelpers(const std::vector<std::string>& containerIDs);
    void stopAll();

    const std::vector<AWSCredentialProxyRecord>& records() const { return records_; }
    void setRecordsObserver(RecordsObserver observer) { observer_ = std::move(observer); }
    const std::filesystem::path& rootDirectory() const { return rootDirectory_; }

    // <private folder>/Pallinor/AWSCredentialProxy.
    static std::filesystem::path defaultRootDirectory();

private:
    void updateRequest(const UUID& helperID, Date lastRequestAt, std::optional<Date> credentialExpiration);
    void cleanupStaleTokenDirectories();
    void createMissingRootFolders() const;
    void requirePrivateRoot() const;
    void writeRuntimeFiles(const std::filesystem::path& tokenDirectory, std::uint16_t port,
                           const std::string& region) const;
    void publish();

    std::filesystem::path rootDirectory_;
    bool usesPrivateFolder_;
    AWSCredentialProxyHostNames hostNames_;
    MainThreadExecutor mainThread_;
    std::string listenAddress_;
    RecordsObserver observer_;
    std::vector<AWSCredentialProxyRecord> records_;
    std::map<std::string, std::unique_ptr<AWSCredentialProxyHelper>> helpers_; // by grant id text
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // reports posted after destruction check it
};

} // namespace pallinor
