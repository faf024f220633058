/*
 * Hashes a file with SHA-256 in pieces of 64 KiB, so its size does not matter to memory, and
 * returns the digest as prefixed lowercase hex.
 */
#include "FileDigest.h"

#include "Cofferly/ContainerRuntimeError.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>

namespace fakeservices {

std::string fileDigest(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw Cofferly::ContainerRuntimeError(Cofferly::ContainerRuntimeError::Code::notFound,
                                              "cannot read " + path.string());
    }
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr);
    char buffer[65536];
    // The last, short read fails the stream but still leaves bytes in gcount(): a file of 70000
    // bytes gives 65536, then 4464.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        EVP_DigestUpdate(context.get(), buffer, static_cast<std::size_t>(file.gcount()));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    static constexpr char hex[] = "0123456789abcdef";
    std::string text = "sha256:";
    // High half first: byte 0xA3 gives index 10, then 3, so "a3".
    for (unsigned int i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 0xF];
    }
    return text;
}

} // namespace fakeservices
