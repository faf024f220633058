// EncryptedCodableStore: turns any value with a JSON form into a sealed document and back. The JSON text (compact,
// keys in the value's order) is sealed with AES-GCM (see AESGCM.h for the layout) under the key store's key, which
// is asked on every call and never cached. Every failure (no key, a key of a length AES refuses, a box that is too
// short, altered or sealed under another key, JSON of another shape) gives nothing; nothing throws, nothing is
// logged here. A document shorter than a nonce and a tag gives nothing without asking the key store.
// openOrThrow and decodeOrThrow are the same, but throw SealedDocumentError saying why, for callers that must
// tell a damaged document apart from a missing one. Thread-safety is the key store's.
//   EncryptedCodableStore store(keyStore);
//   std::optional<std::vector<std::uint8_t>> sealed = store.encode(variables);
//   std::optional<std::vector<std::string>> back = store.decode<std::vector<std::string>>(*sealed);
#pragma once

#include "app/base/JsonReader.h"
#include "app/base/JsonWriter.h"
#include "app/secrets/SealedDocumentError.h"
#include "app/secrets/SymmetricKeyStore.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pallinor {

class EncryptedCodableStore {
public:
    explicit EncryptedCodableStore(std::shared_ptr<SymmetricKeyStore> keyStore);

    template<class T>
    std::optional<std::vector<std::uint8_t>> encode(const T& value) const {
        return seal(encodeJson(value));
    }

    template<class T>
    std::optional<T> decode(std::span<const std::uint8_t> data) const {
        try {
            return decodeOrThrow<T>(data);
        } catch (const SealedDocumentError&) {
            return std::nullopt;
        }
    }

    template<class T>
    T decodeOrThrow(std::span<const std::uint8_t> data) const {
        const std::string text = openOrThrow(data);
        try {
            return decodeJson<T>(text);
        } catch (const std::exception&) {
            // A record's own checks may refuse what the JSON holds; for the caller it is the same as bad JSON.
            throw SealedDocumentError(SealedDocumentError::Kind::wrongContent);
        }
    }

    // The codec on raw text, under encode and decode.
    std::optional<std::vector<std::uint8_t>> seal(std::string_view plaintext) const;
    std::optional<std::string> open(std::span<const std::uint8_t> sealed) const;
    std::string openOrThrow(std::span<const std::uint8_t> sealed) const;

    const std::shared_ptr<SymmetricKeyStore>& keyStore() const { return keyStore_; }

private:
    // SealedDocumentError(noKey) with the key store's text when it has no key.
    SymmetricKey key() const;

    std::shared_ptr<SymmetricKeyStore> keyStore_;
};

} // namespace pallinor
