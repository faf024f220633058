// SymmetricKeyStoreError: why no key could be had. what() is the fixed text of the kind; detail() holds what
// the keyring or the file system said (never a key), for the log.
//   catch (const SymmetricKeyStoreError& error) { log(std::string(error.what()) + " " + error.detail()); }
#pragma once

#include <exception>
#include <string>

namespace pallinor {

class SymmetricKeyStoreError : public std::exception {
public:
    enum class Kind {
        itemLocked,         // the key is in the keyring, which stays locked
        keyringFailed,      // the keyring could not be searched, or the key in it could not be read
        keyNotStored,       // a new key could not be stored, so it was not used
        keyringUnreachable, // the key is in the keyring, which cannot be reached now
        keyFileRefused,     // the key file or its folder is a link, or has the wrong owner or mode
        keyFileFailed,      // the key file or its marker could not be read or written
    };

    SymmetricKeyStoreError(Kind kind, std::string detail);

    Kind kind() const { return kind_; }
    const std::string& detail() const { return detail_; }
    const char* what() const noexcept override;

private:
    Kind kind_;
    std::string detail_;
};

} // namespace pallinor
