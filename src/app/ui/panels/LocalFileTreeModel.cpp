/*
 * Serves a lazily listed tree of file nodes through Qt's item model calls. An index carries a raw
 * pointer to its node, and node() turns it back, with the invalid index standing for the root.
 * rowCount() and index() go through children() and so may read the file system; hasChildren() and
 * data() ask the node for its kind or path and list nothing. Those pointers hold because a listed
 * folder keeps its nodes until refresh() invalidates the tree.
 */
#include "app/ui/panels/LocalFileTreeModel.h"

#include "app/ui/kit/AccessibilityIdentifier.h"

#include <QFileInfo>

#include <utility>

namespace pallinor {

LocalFileTreeModel::LocalFileTreeModel(std::filesystem::path rootURL, QObject* parent)
    : QAbstractItemModel(parent)
    , root_(std::move(rootURL), true, nullptr) {}

void LocalFileTreeModel::refresh() {
    // The listing after an invalidation replaces the nodes, so the views must drop the indexes
    // that point at them; the reset around invalidate() makes them do so.
    beginResetModel();
    root_.invalidate();
    endResetModel();
}

std::optional<std::filesystem::path> LocalFileTreeModel::urlAt(const QModelIndex& index) const {
    if (!index.isValid()) {
        return std::nullopt;
    }
    return node(index).url();
}

LocalFileNode& LocalFileTreeModel::node(const QModelIndex& index) const {
    return index.isValid() ? *static_cast<LocalFileNode*>(index.internalPointer()) : root_;
}

QModelIndex LocalFileTreeModel::index(int row, int column, const QModelIndex& parent) const {
    // Children hang below column 0 alone; a request for another column, or below one, gets the
    // invalid index before any folder is read.
    if (column != 0 || row < 0 || (parent.isValid() && parent.column() != 0)) {
        return {};
    }
    const auto& children = node(parent).children();
    if (row >= static_cast<int>(children.size())) {
        return {};
    }
    return createIndex(row, 0, children[static_cast<std::size_t>(row)].get());
}

QModelIndex LocalFileTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) {
        return {};
    }
    LocalFileNode* parent = node(child).parent();
    // The root is never given an index, so a top-level item reports the invalid index as its
    // parent, matching what index() was called with for it.
    if (!parent || parent == &root_) {
        return {};
    }
    return createIndex(parent->row(), 0, parent);
}

int LocalFileTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) {
        return 0;
    }
    return static_cast<int>(node(parent).children().size());
}

int LocalFileTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool LocalFileTreeModel::hasChildren(const QModelIndex& parent) const {
    // A folder is expandable before it is listed, and stays so when it turns out empty or unreadable.
    return parent.column() <= 0 && node(parent).isDirectory();
}

QVariant LocalFileTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    const LocalFileNode& item = node(index);
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(item.url().filename().string());
    case Qt::DecorationRole:
        return icons_.icon(QFileInfo(QString::fromStdString(item.url().string())));
    case accessibilityIdentifierRole:
        return QString::fromStdString("localFiles.row." + item.url().string());
    default:
        return {};
    }
}

QVariant LocalFileTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return QStringLiteral("Name");
    }
    return {};
}

} // namespace pallinor
