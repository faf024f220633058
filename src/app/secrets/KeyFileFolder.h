// KeyFileFolder: the last resort for a key when no Secret Service can be reached at all, and the marker that says
// which store holds the key. The folder ($XDG_DATA_HOME/Pallinor/keystore, else ~/.local/share/Pallinor/keystore)
// is made with mode 0700; each account has "<account>.key" (the raw key bytes, mode 0600) and "<account>.store"
// (the marker). Nothing follows a symbolic link, and a folder or key file that is not a plain one of this user's
// with no access for others is refused. A key file is written to a temporary file, flushed and then linked in, so
// it is whole or absent and never replaces another. Every call opens the folder anew; calls throw
// SymmetricKeyStoreError (keyFileRefused, keyFileFailed), whose details never hold a key.
//   KeyFileFolder folder(*KeyFileFolder::defaultPath(), "environments");
//   if (folder.marker() == KeyHolder::secretService) ...
#pragma once

#include "app/secrets/SymmetricKeyStore.h"

#include <filesystem>
#include <optional>
#include <string>

namespace pallinor {

enum class KeyHolder {
    secretService, // marker text "secret-service"
    file,          // marker text "file"
};

class KeyFileFolder {
public:
    // `account` must be a plain file name (it is ours, never outside input).
    KeyFileFolder(std::filesystem::path folder, const std::string& account);

    // Nothing when neither XDG_DATA_HOME nor HOME gives an absolute path.
    static std::optional<std::filesystem::path> defaultPath();

    // Nothing when the folder or the marker is absent.
    std::optional<KeyHolder> marker() const;
    void writeMarker(KeyHolder holder) const;
    bool hasKeyFile() const;
    // The key file's bytes.
    SymmetricKey readKey() const;
    // Stores `key` unless a key file exists already; returns the key that the file holds afterwards.
    SymmetricKey createKey(const SymmetricKey& key) const;

    const std::filesystem::path& path() const { return folder_; }
    const std::filesystem::path& keyFilePath() const { return keyFile_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path keyFile_;
    std::filesystem::path markerFile_;
};

} // namespace pallinor
