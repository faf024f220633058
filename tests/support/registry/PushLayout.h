// pushLayout: uploads every image of an OCI image layout to a plain-HTTP registry without a login, the way a
// pushing client does: each blob in one piece (POST for an upload, PUT of the whole body with its digest), then
// each manifest by digest, children before the index that lists them, then the tags of index.json. Entries are
// pushed in index.json's order, so an artifact listed after its subject finds it there. Throws
// std::runtime_error naming the request that the registry refused.
//   pushLayout(layout.root(), registry.host(), "pallinor/multi");
#pragma once

#include <filesystem>
#include <string>

namespace pallinor::test {

void pushLayout(const std::filesystem::path& layout, const std::string& host, const std::string& name);

} // namespace pallinor::test
