// SealedDocumentError: why a sealed document could not be opened. what() is the fixed text of the kind, followed,
// when the key store failed, by the key store's own text; it never holds any of the document's content.
//   catch (const SealedDocumentError& error) { showDamaged(error.what()); }
#pragma once

#include <exception>
#include <string>

namespace pallinor {

class SealedDocumentError : public std::exception {
public:
    enum class Kind {
        tooShort,     // fewer bytes than a nonce and a tag
        noKey,        // the key store gave no key
        notAuthentic, // the bytes do not open under the key: another key sealed them, or they were altered
        wrongContent, // they open, but the text is not JSON of the expected shape
    };

    explicit SealedDocumentError(Kind kind, const std::string& keyStoreText = {});

    Kind kind() const { return kind_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    Kind kind_;
    std::string message_;
};

} // namespace pallinor
