/*
 * Finds the application bundle around an executable and reads single string values from its
 * property list. The lookup works purely on the path and a directory check, so a bundle may be
 * returned whose list is absent; that shows only when a key is read.
 */
#include "ContainerVersion/Bundle.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

#include <plist/plist.h>

namespace ContainerVersion {

std::optional<Bundle> Bundle::appBundle(const pallinor::FilePath& executablePath) {
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(executablePath.string(), error);
    // When the path cannot be resolved, the walk goes on with the path as given.
    pallinor::FilePath candidate = error ? executablePath : pallinor::FilePath(resolved.string());
    // For /opt/Foo.app/Contents/MacOS/tool the three steps give MacOS, Contents, then Foo.app.
    for (int level = 0; level < 3; ++level) {
        if (!candidate.lastComponent()) {
            return std::nullopt;
        }
        candidate = candidate.parent();
    }
    const std::optional<std::string> name = candidate.lastComponent();
    if (!name || std::filesystem::path(*name).extension() != ".app" ||
        !std::filesystem::is_directory(candidate.string(), error)) {
        return std::nullopt;
    }
    return Bundle(candidate);
}

std::optional<std::string> Bundle::infoString(const std::string& key) const {
    std::ifstream file(path_.appending(pallinor::FilePath("Contents/Info.plist")).string(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that did not open stops here; the buffer iterators leave the stream's state alone.
    if (!file.good() && !file.eof()) {
        return std::nullopt;
    }
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    // Frees the whole tree on every return, so the text below is copied out first.
    const std::unique_ptr<void, decltype(&plist_free)> owned(root, &plist_free);
    if (root == nullptr || plist_get_node_type(root) != PLIST_DICT) {
        return std::nullopt;
    }
    plist_t value = plist_dict_get_item(root, key.c_str());
    if (value == nullptr || plist_get_node_type(value) != PLIST_STRING) {
        return std::nullopt;
    }
    std::uint64_t length = 0;
    const char* text = plist_get_string_ptr(value, &length);
    return std::string(text, length);
}

} // namespace ContainerVersion
