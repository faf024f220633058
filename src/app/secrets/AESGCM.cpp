/*
 * Encrypts and decrypts text with AES-GCM through OpenSSL's EVP functions. A sealed block is the
 * nonce, the ciphertext and the tag in that order, so opening it takes only the key and the block.
 * Wrong sizes, OpenSSL errors and a tag that does not match all come back as nullopt, so a caller
 * cannot tell them apart.
 */
#include "app/secrets/AESGCM.h"

#include "app/base/SecureRandom.h"

#include <climits>
#include <memory>

#include <openssl/evp.h>

namespace pallinor {

namespace {

// Sizes are in bytes: 16 is AES-128, 24 is AES-192 and 32 is AES-256. The null for other sizes
// must be checked before the key is used.
const EVP_CIPHER* cipherForKey(const SymmetricKey& key) {
    switch (key.size()) {
    case 16:
        return EVP_aes_128_gcm();
    case 24:
        return EVP_aes_192_gcm();
    case 32:
        return EVP_aes_256_gcm();
    default:
        return nullptr;
    }
}

// Lets the early returns below free the context without code of their own.
struct ContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

const unsigned char* bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

} // namespace

std::optional<std::vector<std::uint8_t>> sealAESGCM(const SymmetricKey& key, std::string_view plaintext) {
    std::vector<std::uint8_t> nonce;
    try {
        nonce = secureRandomBytes(aesGCMNonceSize);
    } catch (const SecureRandomError&) {
        return std::nullopt;
    }
    return sealAESGCM(key, nonce, plaintext);
}

// The caller must never use a nonce twice with the same key: GCM then loses both its secrecy and
// its protection against forgery.
std::optional<std::vector<std::uint8_t>> sealAESGCM(const SymmetricKey& key, std::span<const std::uint8_t> nonce,
                                                    std::string_view plaintext) {
    const EVP_CIPHER* cipher = cipherForKey(key);
    // OpenSSL takes lengths as int. Leaving room for nonce and tag also keeps the sealed block
    // within the INT_MAX bytes that openAESGCM() accepts.
    if (cipher == nullptr || nonce.size() != aesGCMNonceSize || plaintext.size() > INT_MAX - aesGCMMinimumSealedSize) {
        return std::nullopt;
    }
    Context context(EVP_CIPHER_CTX_new());
    if (!context || EVP_EncryptInit_ex(context.get(), cipher, nullptr, key.data(), nonce.data()) != 1) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> sealed(aesGCMMinimumSealedSize + plaintext.size());
    std::copy(nonce.begin(), nonce.end(), sealed.begin());
    unsigned char* ciphertext = sealed.data() + aesGCMNonceSize;
    int written = 0;
    int finalWritten = 0;
    // The order is fixed: the tag can be fetched only after EncryptFinal, and it goes right behind
    // the ciphertext.
    if (EVP_EncryptUpdate(context.get(), ciphertext, &written, bytes(plaintext), static_cast<int>(plaintext.size())) !=
            1 ||
        EVP_EncryptFinal_ex(context.get(), ciphertext + written, &finalWritten) != 1 ||
        static_cast<std::size_t>(written + finalWritten) != plaintext.size() ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(aesGCMTagSize),
                            ciphertext + plaintext.size()) != 1) {
        return std::nullopt;
    }
    return sealed;
}

std::optional<std::string> openAESGCM(const SymmetricKey& key, std::span<const std::uint8_t> sealed) {
    const EVP_CIPHER* cipher = cipherForKey(key);
    if (sealed.size() < aesGCMMinimumSealedSize || sealed.size() > INT_MAX || cipher == nullptr) {
        return std::nullopt;
    }
    // The size check above keeps this from wrapping round; a sealed empty text gives 0.
    const std::size_t ciphertextSize = sealed.size() - aesGCMMinimumSealedSize;
    const std::uint8_t* ciphertext = sealed.data() + aesGCMNonceSize;
    // OpenSSL takes the expected tag through a non-const pointer without writing to it.
    std::vector<std::uint8_t> tag(ciphertext + ciphertextSize, ciphertext + ciphertextSize + aesGCMTagSize);
    Context context(EVP_CIPHER_CTX_new());
    if (!context || EVP_DecryptInit_ex(context.get(), cipher, nullptr, key.data(), sealed.data()) != 1) {
        return std::nullopt;
    }
    std::string plaintext(ciphertextSize, '\0');
    unsigned char* output = reinterpret_cast<unsigned char*>(plaintext.data());
    int written = 0;
    int finalWritten = 0;
    // The tag must be set before DecryptFinal, which compares it. Until that succeeds the
    // decrypted bytes are unproven, so they are not returned on failure.
    if (EVP_DecryptUpdate(context.get(), output, &written, ciphertext, static_cast<int>(ciphertextSize)) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(aesGCMTagSize), tag.data()) != 1 ||
        EVP_DecryptFinal_ex(context.get(), output + written, &finalWritten) != 1 ||
        static_cast<std::size_t>(written + finalWritten) != ciphertextSize) {
        return std::nullopt;
    }
    return plaintext;
}

} // namespace pallinor
