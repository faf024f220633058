// FileDigest: the "sha256:<hex>" digest of a file's content, as blobs and kernel archives are named.
#pragma once

#include <filesystem>
#include <string>

namespace fakeservices {

// Throws ContainerRuntimeError notFound when the file cannot be read.
std::string fileDigest(const std::filesystem::path& path);

} // namespace fakeservices
