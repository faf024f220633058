// BlobContent: one stored blob of a content-addressed store. LocalBlobContent is a blob in a local file, which
// every store hands out (the images service's store names the file, the local store owns it). Reads block and
// throw ContainerRuntimeError; decode<T>() throws pallinor::DecodingError for content that is not a T.
//   const LocalBlobContent blob(layout / "blobs/sha256" / hex);
//   const OCIIndex index = blob.decode<OCIIndex>();
#pragma once

#include "app/base/JsonReader.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Cofferly {

class BlobContent {
public:
    virtual ~BlobContent() = default;

    virtual const std::filesystem::path& path() const = 0;
    // The SHA-256 of the bytes as they are now, not the name the blob is stored under.
    virtual std::string digest() const = 0;
    virtual std::uint64_t size() const = 0;
    virtual std::vector<std::uint8_t> data() const = 0;
    // At most `length` bytes from `offset`; fewer at the end of the blob.
    virtual std::vector<std::uint8_t> data(std::uint64_t offset, std::uint64_t length) const = 0;

    template<class T>
    T decode() const {
        const std::vector<std::uint8_t> bytes = data();
        return pallinor::decodeJson<T>(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
};

class LocalBlobContent final : public BlobContent {
public:
    // Fails with notFound when no regular file is at the path.
    explicit LocalBlobContent(std::filesystem::path path);

    const std::filesystem::path& path() const override { return path_; }
    std::string digest() const override;
    std::uint64_t size() const override;
    std::vector<std::uint8_t> data() const override;
    std::vector<std::uint8_t> data(std::uint64_t offset, std::uint64_t length) const override;

private:
    std::filesystem::path path_;
};

} // namespace Cofferly
