// LayerUnpack: applies image layers (tar, plain, gzip or zstd) onto a root folder, in order. Layers come from
// registries and archives, so nothing in one may reach outside the root: names that are absolute or climb with
// "..", hard links to such names, and anything written through a symbolic link on disk are refused entry by
// entry (libarchive's secure extraction, run from the root in a thread with a working directory of its own), and
// the rest of the layer is applied. Whiteouts remove what lower
// layers left: ".wh.<name>" its sibling <name>, ".wh..wh..opq" every entry of its folder. Device nodes are
// skipped (the fake does not run as root). Throws ContainerRuntimeError invalidArgument for a layer that
// libarchive cannot read.
//   applyLayer(store.blobPath(layer.digest), snapshotFolder);
#pragma once

#include <filesystem>

namespace fakeservices {

void applyLayer(const std::filesystem::path& layer, const std::filesystem::path& root);

// Removes the tree at the path, also where its folders' modes deny writing.
void removeTree(const std::filesystem::path& path);

} // namespace fakeservices
