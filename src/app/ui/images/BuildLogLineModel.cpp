/*
 * Turns a text into list rows in two stages: the document finds where each line begins and ends,
 * then refilter() collects the numbers of the lines the matcher keeps. A row is a position in that
 * collection, and its bytes are cut from the caller's string on demand. The text and the query may
 * be set in either order, as each setter filters anew inside a model reset.
 */
#include "app/ui/images/BuildLogLineModel.h"

#include "app/ui/kit/AccessibilityIdentifier.h"

#include <algorithm>

namespace pallinor {

BuildLogLineModel::BuildLogLineModel(QObject* parent)
    : QAbstractListModel(parent) {}

void BuildLogLineModel::setText(const std::string* text) {
    beginResetModel();
    text_ = text;
    document_.reset();
    // A null text leaves the model with no rows at all, unlike an empty one.
    if (text_ != nullptr) {
        document_.extend(*text_);
    }
    refilter();
    endResetModel();
}

void BuildLogLineModel::setQuery(std::string_view query, std::string locale) {
    beginResetModel();
    matcher_.emplace(query, std::move(locale));
    refilter();
    endResetModel();
}

void BuildLogLineModel::refilter() {
    shown_.clear();
    if (text_ == nullptr) {
        return;
    }
    const auto count = static_cast<std::uint32_t>(document_.lineCount());
    shown_.reserve(count);
    // An empty query keeps every line, as no query does.
    const bool filters = matcher_ && !matcher_->isEmpty();
    for (std::uint32_t line = 0; line < count; ++line) {
        if (!filters || matcher_->matches(bytesOfLine(line))) {
            shown_.push_back(line);
        }
    }
}

std::string_view BuildLogLineModel::bytesOfLine(std::uint32_t lineID) const {
    const LogDocument::LineRange range = document_.line(lineID);
    // The view is made before the cut: std::string's own substr() would return a temporary copy
    // and leave the result dangling.
    return std::string_view(*text_).substr(range.begin, range.end - range.begin);
}

int BuildLogLineModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QVariant BuildLogLineModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return lineText(index.row());
    case lineIDRole:
        return static_cast<int>(lineID(index.row()));
    case accessibilityIdentifierRole:
        return QString("buildLogs.line.%1").arg(lineID(index.row()));
    default:
        return {};
    }
}

std::uint32_t BuildLogLineModel::lineID(int row) const {
    // The row is not checked here; data() does so before it asks.
    return shown_[static_cast<std::size_t>(row)];
}

std::optional<int> BuildLogLineModel::rowOfLine(std::uint32_t lineID) const {
    const auto found = std::lower_bound(shown_.begin(), shown_.end(), lineID);
    if (found == shown_.end() || *found != lineID) {
        return std::nullopt;
    }
    return static_cast<int>(found - shown_.begin());
}

std::vector<std::pair<std::size_t, std::size_t>> BuildLogLineModel::matchRanges(int row) const {
    if (!matcher_ || matcher_->isEmpty()) {
        return {};
    }
    return matcher_->matchRanges(lineBytes(row));
}

QString BuildLogLineModel::lineText(int row) const {
    return toQString(lineBytes(row));
}

} // namespace pallinor
