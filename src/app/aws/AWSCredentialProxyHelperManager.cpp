/*
 * Manages the life of credential grants, each made of a folder with a token and client files, a
 * running helper server and a record shown to an observer. startHelper() builds these in order:
 * folder, token, server, then the files that need the server's port; bind() later ties the grant
 * to a container, and stopHelper() takes everything down again. helpers_ and records_ are parallel
 * views joined by the grant's id. They have no lock, so request reports from the servers' threads
 * are handed to the main thread before they touch a record.
 */
#include "app/aws/AWSCredentialProxyHelperManager.h"

#include "app/aws/AWSDateCoding.h"
#include "app/aws/AWSProxyError.h"
#include "app/base/AtomicFile.h"
#include "app/base/Base64.h"
#include "app/base/PrivateFolder.h"
#include "app/base/SecureRandom.h"

#include <openssl/sha.h>

#include <algorithm>
#include <sys/stat.h>

namespace pallinor {
namespace fs = std::filesystem;
namespace {

// 24 hours, counted from the moment the grant is created.
constexpr double grantLifetimeSeconds = 86'400.0;

std::string sha256Hex(const std::string& text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : digest) {
        // The high half of each byte comes first, so 0x3C becomes "3c" and a digest is always 64
        // characters.
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 0x0F]);
    }
    return hex;
}

} // namespace

fs::path AWSCredentialProxyHelperManager::defaultRootDirectory() {
    return privateFolder() / "Pallinor" / "AWSCredentialProxy";
}

// Construction empties the root directory, including one given by the caller, so that folder must
// hold nothing else and must not be shared with another live manager.
AWSCredentialProxyHelperManager::AWSCredentialProxyHelperManager(std::optional<fs::path> rootDirectory,
                                                                 AWSCredentialProxyHostNames hostNames,
                                                                 MainThreadExecutor mainThread,
                                                                 std::string listenAddress)
    : rootDirectory_(rootDirectory ? *rootDirectory : defaultRootDirectory())
    , usesPrivateFolder_(!rootDirectory)
    , hostNames_(std::move(hostNames))
    , mainThread_(std::move(mainThread))
    , listenAddress_(std::move(listenAddress)) {
    cleanupStaleTokenDirectories();
}

// Token folders are not deleted here; the next manager built on the same root clears them.
AWSCredentialProxyHelperManager::~AWSCredentialProxyHelperManager() = default;

void AWSCredentialProxyHelperManager::cleanupStaleTokenDirectories() {
    std::error_code ignored;
    if (usesPrivateFolder_) {
        if (!preparePrivateFolder(privateFolder())) {
            return; // a link or another user's: nothing below it is touched, and every grant is refused
        }
        // lstat looks at the entry itself, so a link counts as present even when its target is
        // missing. Nothing is removed when the entry does not exist or is already our own
        // directory.
        struct stat status {};
        if (::lstat(rootDirectory_.parent_path().c_str(), &status) == 0 &&
            !isOwnDirectory(rootDirectory_.parent_path(), false)) {
            fs::remove(rootDirectory_.parent_path(), ignored); // a link is removed, never followed
        }
    }
    // remove_all takes a link as the link itself, never the folder it points to.
    fs::remove_all(rootDirectory_, ignored);
    createMissingRootFolders();
}

// mkdir never follows a link that stands where a folder is missing; what stands there is checked afterwards.
void AWSCredentialProxyHelperManager::createMissingRootFolders() const {
    // A root given by the caller is created with its parents in the ordinary way; the stricter
    // steps below apply only to the default location.
    if (!usesPrivateFolder_) {
        std::error_code ignored;
        fs::create_directories(rootDirectory_, ignored);
        return;
    }
    // The folders are made from the outside in, as mkdir creates one level only. Its result is
    // ignored because an existing folder is the usual case; requirePrivateRoot() judges what is
    // really there.
    if (!preparePrivateFolder(privateFolder())) {
        return;
    }
    ::mkdir(rootDirectory_.parent_path().c_str(), 0700);
    ::mkdir(rootDirectory_.c_str(), 0700);
}

void AWSCredentialProxyHelperManager::requirePrivateRoot() const {
    // For the default location all three levels must pass, since whoever controls an upper folder
    // could swap the one below it. For a given root only the root itself is checked.
    const bool rootSafe = isOwnDirectory(rootDirectory_, false);
    const bool folderSafe = !usesPrivateFolder_ || (isOwnDirectory(privateFolder(), true) &&
                                                    isOwnDirectory(rootDirectory_.parent_path(), false));
    if (!rootSafe || !folderSafe) {
        throw AWSProxyError(AWSProxyError::Case::helperStartFailed);
    }
}

// Throws when any step fails, and adds the helper and its record only after all files are written,
// so the observer does not see a half-made grant.
AWSCredentialProxyHelperManager::StartedHelper
AWSCredentialProxyHelperManager::startHelper(const std::string& profile, const std::string& region,
                                             const AWSCLIResolver& resolver,
                                             const std::optional<AWSIdentity>& identity) {
    const UUID id = UUID::random();
    const Date createdAt = Date::now();
    std::string token;
    try {
        token = encodeBase64(secureRandomBytes(32));
    } catch (const SecureRandomError&) {
        throw AWSProxyError(AWSProxyError::Case::helperStartFailed);
    }
    // Stands in as the container's id until bind() supplies the real one. As it contains the
    // grant's own id, two unbound grants cannot be confused.
    const std::string placeholder = "pending-" + id.text();
    // Repeated for each grant because the folders may have vanished or changed since construction.
    // The check has to come before the token is written.
    createMissingRootFolders();
    requirePrivateRoot();
    const fs::path directory = rootDirectory_ / id.text();
    fs::create_directories(directory);
    const fs::path tokenPath = directory / "token";
    replaceFile(tokenPath, token, FileMode::systemDefault());
    // The metadata carries only a hash of the token. Its expiry is createdAt plus 86,400 seconds,
    // the limit the helper compares with its clock on every request.
    const AWSTokenMetadata metadata{
        "sha256:" + sha256Hex(token),
        profile,
        region,
        placeholder,
        createdAt,
        Date::sinceReferenceDate(createdAt.timeIntervalSinceReferenceDate() + grantLifetimeSeconds)};
    replaceFile(directory / "metadata.json", encodeAWSDateJSON(metadata.toJSON()), FileMode::systemDefault());

    auto helper = std::make_unique<AWSCredentialProxyHelper>(id, token, metadata, resolver, profile, region,
                                                             tokenPath.string(), identity, listenAddress_);
    // The server must be listening before the runtime files are written, because the
    // credential-process script contains the port the system picked.
    helper->start();
    const std::optional<std::uint16_t> port = helper->port();
    if (!port) {
        throw AWSProxyError(AWSProxyError::Case::helperStartFailed);
    }
    try {
        writeRuntimeFiles(directory, *port, region);
    } catch (...) {
        // Without its files the grant is useless, so the server is stopped and destroyed, the
        // folder with the token removed, and the original exception passed on.
        helper->stopListening();
        helper.reset();
        std::error_code ignored;
        fs::remove_all(directory, ignored);
        throw;
    }
    AWSCredentialProxyRecord record{id,
                                    placeholder,
                                    static_cast<std::int32_t>(::getpid()),
                                    *port,
                                    tokenPath.string(),
                                    directory.string(),
                                    profile,
                                    region,
                                    createdAt,
                                    std::nullopt,
                                    identity ? std::optional(identity->accountId) : std::nullopt,
                                    identity ? std::optional(identity->arn) : std::nullopt,
                                    std::nullopt};
    // The callback runs on a reply thread and only queues work for the main thread. The manager
    // may be gone when that work runs, so `this` is used only if alive_ still exists.
    helper->setOnRequest([weakAlive = std::weak_ptr<int>(alive_), mainThread = mainThread_, this,
                          id](Date requestedAt, std::optional<Date> expiration) {
        mainThread([weakAlive, this, id, requestedAt, expiration] {
            if (weakAlive.lock()) {
                updateRequest(id, requestedAt, expiration);
            }
        });
    });
    helpers_[id.text()] = std::move(helper);
    // Copied, since the same record is moved into the result below.
    records_.push_back(record);
    publish();
    return StartedHelper{std::move(record), std::move(token)};
}

void AWSCredentialProxyHelperManager::writeRuntimeFiles(const fs::path& tokenDirectory, std::uint16_t port,
                                                        const std::string& region) const {
    replaceFile(tokenDirectory / "config", AWSCredentialProxyRuntimeFiles::configContent(region),
                FileMode::systemDefault());
    // This file is executed by the client and so needs the execute bits; the other two are only
    // read.
    replaceFile(tokenDirectory / "credential-process",
                AWSCredentialProxyRuntimeFiles::credentialProcessScript(port, hostNames_), FileMode::exactly(0755));
    replaceFile(tokenDirectory / "fetch-credentials.py", AWSCredentialProxyRuntimeFiles::fetchScript(),
                FileMode::systemDefault());
}

void AWSCredentialProxyHelperManager::bind(const UUID& helperID, const std::string& containerID) {
    const auto record = std::ranges::find(records_, helperID, &AWSCredentialProxyRecord::id);
    // An unknown id is ignored without a notice to the observer, as the grant may have been
    // stopped already.
    if (record == records_.end()) {
        return;
    }
    record->containerID = containerID;
    publish();
}

void AWSCredentialProxyHelperManager::updateRequest(const UUID& helperID, Date lastRequestAt,
                                                    std::optional<Date> credentialExpiration) {
    const auto record = std::ranges::find(records_, helperID, &AWSCredentialProxyRecord::id);
    // The report was queued, so stopHelper() may have removed the record before it arrives.
    if (record == records_.end()) {
        return;
    }
    record->lastRequestAt = lastRequestAt;
    // The observer is called twice: first with the new request time beside the old expiry, then
    // with the new expiry, which may be empty.
    publish();
    record->credentialExpiration = credentialExpiration;
    publish();
}

void AWSCredentialProxyHelperManager::stopHelper(const UUID& id) {
    if (const auto helper = helpers_.find(id.text()); helper != helpers_.end()) {
        helper->second->stopListening();
        // Erasing destroys the helper, whose destructor joins its threads, so this blocks until
        // replies in progress have ended. The folder is deleted only afterwards.
        helpers_.erase(helper);
    }
    if (const auto record = std::ranges::find(records_, id, &AWSCredentialProxyRecord::id); record != records_.end()) {
        std::error_code ignored;
        fs::remove_all(record->tokenDirectory, ignored);
    }
    std::erase_if(records_, [&](const AWSCredentialProxyRecord& record) { return record.id == id; });
    publish();
}

void AWSCredentialProxyHelperManager::stopHelpers(const std::vector<std::string>& containerIDs) {
    // The ids are copied first because stopHelper() erases from records_, which would invalidate a
    // loop or a reference into it.
    std::vector<UUID> ids;
    for (const AWSCredentialProxyRecord& record : records_) {
        if (std::ranges::find(containerIDs, record.containerID) != containerIDs.end()) {
            ids.push_back(record.id);
        }
    }
    for (const UUID& id : ids) {
        stopHelper(id);
    }
}

void AWSCredentialProxyHelperManager::stopAll() {
    std::vector<UUID> ids;
    for (const AWSCredentialProxyRecord& record : records_) {
        ids.push_back(record.id);
    }
    // Each stop publishes on its own: with three grants the observer sees lists of two, one and no
    // records.
    for (const UUID& id : ids) {
        stopHelper(id);
    }
}

void AWSCredentialProxyHelperManager::publish() {
    // Hands over the whole list rather than a change, so an observer can simply replace what it
    // showed before.
    if (observer_) {
        observer_(records_);
    }
}

} // namespace pallinor
