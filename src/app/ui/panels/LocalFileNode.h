// LocalFileNode: one item of the host file tree, listed lazily: a folder reads its children the first time they
// are asked for and not again until it is invalidated. Children come directories first, then by name in the
// localized case-insensitive order, stable; names beginning with a dot are hidden. A folder that cannot be read
// lists nothing, and since it counts as listed it stays empty until the next invalidation. An item whose kind
// cannot be read counts as a file; a symbolic link counts as what it is, not what it points to. Reads the file
// system on the calling thread; a tree is used from one thread. A node owns its children.
//   LocalFileNode root(home, true, nullptr);
//   for (const auto& child : root.children()) show(child->url().filename());
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

namespace pallinor {

class LocalFileNode {
public:
    LocalFileNode(std::filesystem::path url, bool isDirectory, LocalFileNode* parent);
    LocalFileNode(const LocalFileNode&) = delete;
    LocalFileNode& operator=(const LocalFileNode&) = delete;

    const std::filesystem::path& url() const { return url_; }
    bool isDirectory() const { return isDirectory_; }
    bool childrenLoaded() const { return childrenLoaded_; }
    LocalFileNode* parent() const { return parent_; }

    // Lists the folder when it has not been listed since the last invalidation, then its children.
    const std::vector<std::unique_ptr<LocalFileNode>>& children();
    void loadChildrenIfNeeded();
    // Marks this node and every held descendant as not listed; the next listing replaces the children.
    void invalidate();
    // This node's position among its parent's children; 0 for the root.
    int row() const { return row_; }

private:
    std::filesystem::path url_;
    bool isDirectory_;
    bool childrenLoaded_ = false;
    LocalFileNode* parent_;
    int row_ = 0;
    std::vector<std::unique_ptr<LocalFileNode>> children_;
};

} // namespace pallinor
