/*
 * Builds a path caption over a tree view and turns the tree's selection into one optional path for
 * listeners. Selection changes and model resets both lead to selectionChanged(), which reads the
 * selected row, asks the model for its path and emits when the result differs from the stored one.
 * A new refresh token resets the model, and that reset brings the stored path back in step through
 * the same route.
 */
#include "app/ui/panels/LocalFileView.h"

#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/ElidingLabel.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/panels/LocalFileTreeModel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <utility>

namespace pallinor {

LocalFileView::LocalFileView(std::filesystem::path rootURL, QWidget* parent)
    : QWidget(parent) {
    setAccessibilityIdentifier(this, "localFiles");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* rootPath = new ElidingLabel(QString::fromStdString(rootURL.string()), Qt::ElideMiddle, this);
    setAccessibilityIdentifier(rootPath, "localFiles.root");
    applyTextStyle(rootPath, TextStyle::caption);
    applySecondaryTextColor(rootPath);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(8, 8, 8, 8);
    header->addWidget(rootPath, 1);
    layout->addLayout(header);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    // The path is moved into the model here, so the label above has to take its text first.
    model_ = new LocalFileTreeModel(std::move(rootURL), this);
    tree_ = new QTreeView(this);
    setAccessibilityIdentifier(tree_, "localFiles.tree");
    tree_->setModel(model_);
    tree_->setHeaderHidden(true);
    tree_->setColumnWidth(0, 260);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setTextElideMode(Qt::ElideMiddle);
    tree_->setIconSize(QSize(16, 16));
    // Rows share one height, which spares the view from measuring every item of a large folder.
    tree_->setUniformRowHeights(true);
    tree_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(tree_, 1);

    // This has to come after setModel(), which gives the view a new selection model; a connection
    // to the earlier one would hear nothing.
    connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &LocalFileView::selectionChanged);
    // A reset clears the selection without announcing it.
    connect(model_, &QAbstractItemModel::modelReset, this, &LocalFileView::selectionChanged);
}

void LocalFileView::setRefreshToken(int token) {
    if (token == refreshToken_) {
        return;
    }
    refreshToken_ = token;
    model_->refresh();
}

void LocalFileView::selectionChanged() {
    const QModelIndexList rows = tree_->selectionModel()->selectedRows();
    std::optional<std::filesystem::path> url = rows.isEmpty() ? std::nullopt : model_->urlAt(rows.front());
    // Both connections end here, and a reset with nothing selected changes nothing, so an equal
    // path is dropped to keep listeners from hearing repeats.
    if (url == selectedURL_) {
        return;
    }
    selectedURL_ = std::move(url);
    emit selectedURLChanged(selectedURL_);
}

} // namespace pallinor
