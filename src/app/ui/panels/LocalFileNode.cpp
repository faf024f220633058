/*
 * Keeps a tree of host files in which a folder is listed only when children() first asks for it.
 * Each node owns its children, which point back to it and know their row in the sorted list.
 * invalidate() marks a subtree stale, and the next children() call reads the disk again.
 */
#include "app/ui/panels/LocalFileNode.h"

#include "app/model/LocalizedTextOrder.h"

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <utility>

namespace pallinor {

LocalFileNode::LocalFileNode(std::filesystem::path url, bool isDirectory, LocalFileNode* parent)
    : url_(std::move(url))
    , isDirectory_(isDirectory)
    , parent_(parent) {}

const std::vector<std::unique_ptr<LocalFileNode>>& LocalFileNode::children() {
    loadChildrenIfNeeded();
    return children_;
}

void LocalFileNode::loadChildrenIfNeeded() {
    if (!isDirectory_ || childrenLoaded_) {
        return;
    }
    // Set before listing: a folder that fails is not tried again until the next invalidation.
    childrenLoaded_ = true;
    std::vector<std::unique_ptr<LocalFileNode>> listed;
    std::error_code error;
    for (std::filesystem::directory_iterator it(url_, error), end; !error && it != end; it.increment(error)) {
        const std::filesystem::path& path = it->path();
        if (path.filename().string().starts_with('.')) {
            continue;
        }
        std::error_code kindError;
        // symlink_status() does not follow links, so a link to a folder is listed as a non-folder
        // and gets no children, which keeps link cycles out of the tree.
        const std::filesystem::file_status status = it->symlink_status(kindError);
        const bool directory = !kindError && std::filesystem::is_directory(status);
        listed.push_back(std::make_unique<LocalFileNode>(path, directory, this));
    }
    // An error part-way drops the entries already read, so the folder shows as empty.
    if (error) {
        listed.clear();
    }
    std::stable_sort(listed.begin(), listed.end(), [](const auto& left, const auto& right) {
        if (left->isDirectory_ != right->isDirectory_) {
            return left->isDirectory_;
        }
        return localizedCaseInsensitiveCompare(left->url_.filename().string(), right->url_.filename().string()) < 0;
    });
    for (std::size_t at = 0; at < listed.size(); ++at) {
        listed[at]->row_ = static_cast<int>(at);
    }
    // Destroys the previous child nodes, so pointers to them do not survive a reload.
    children_ = std::move(listed);
}

// Clears flags only; the existing nodes stay valid until children() lists their folder again.
void LocalFileNode::invalidate() {
    childrenLoaded_ = false;
    for (const std::unique_ptr<LocalFileNode>& child : children_) {
        child->invalidate();
    }
}

} // namespace pallinor
