/*
 * Reads one blob straight from its local file, with no caching: the constructor checks only that a
 * regular file is there, and each later call opens or measures the file again. A file that
 * vanishes after construction therefore fails in the reading call, as internalError rather than
 * notFound. Whole reads go through the ranged read, while digests stream in pieces.
 */
#include "Cofferly/BlobContent.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "Cofferly/ContentDigest.h"

#include <fstream>

namespace Cofferly {

namespace {

[[noreturn]] void failToRead(const std::filesystem::path& path) {
    throw ContainerRuntimeError(ContainerRuntimeError::Code::internalError,
                                "failed to read content at " + path.string());
}

std::ifstream openBlob(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        failToRead(path);
    }
    return file;
}

} // namespace

LocalBlobContent::LocalBlobContent(std::filesystem::path path)
    : path_(std::move(path)) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path_, error)) {
        throw ContainerRuntimeError(ContainerRuntimeError::Code::notFound, "no content at " + path_.string());
    }
}

std::string LocalBlobContent::digest() const {
    std::ifstream file = openBlob(path_);
    ContentHasher hasher;
    std::vector<char> buffer(1 << 20);
    // The last piece is normally short: read() then reports failure, yet gcount() still holds
    // bytes to hash. A 1,500,000-byte file gives 1,048,576 bytes, then 451,424, then 0, which ends
    // the loop.
    while (file.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || file.gcount() > 0) {
        hasher.update(std::string_view(buffer.data(), static_cast<std::size_t>(file.gcount())));
    }
    // End of file also ends the loop, so only bad() marks a real read error.
    if (file.bad()) {
        failToRead(path_);
    }
    return hasher.digest();
}

std::uint64_t LocalBlobContent::size() const {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path_, error);
    if (error) {
        failToRead(path_);
    }
    return size;
}

std::vector<std::uint8_t> LocalBlobContent::data() const {
    return data(0, size());
}

std::vector<std::uint8_t> LocalBlobContent::data(std::uint64_t offset, std::uint64_t length) const {
    std::ifstream file = openBlob(path_);
    const std::uint64_t total = size();
    // Subtracting from the total avoids overflow in offset + length. With 10 bytes, offset 8 and
    // length 5 give 2.
    const std::uint64_t count = offset >= total ? 0 : std::min(length, total - offset);
    std::vector<std::uint8_t> bytes(count);
    file.seekg(static_cast<std::streamoff>(offset));
    if (count > 0 && !file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count))) {
        failToRead(path_);
    }
    return bytes;
}

} // namespace Cofferly
