// BuildLogLineModel: the lines of one saved build text as list rows, over the document's line index of that
// text (plain mode), so a long log costs no QString until a row is painted. Each row keeps its line's number in
// the whole text as its id, also while a query keeps only some lines; the query's matches are the shared
// matcher's, as in every text view. Main thread only; the text must outlive the model or the next setText().
//   BuildLogLineModel lines;
//   lines.setText(&saved.buildOutput);
//   lines.setQuery("error", "en-US");   // rows of the lines that hold "error" in any case
#pragma once

#include "app/model/LogDocument.h"
#include "app/ui/text/TextMatcher.h"

#include <QAbstractListModel>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pallinor {

class BuildLogLineModel : public QAbstractListModel {
    Q_OBJECT

public:
    // The line's number in the whole text, an int.
    static constexpr int lineIDRole = Qt::UserRole + 1;

    explicit BuildLogLineModel(QObject* parent = nullptr);

    // Every piece between line feeds is a line: an empty text is one empty line.
    void setText(const std::string* text);
    void setQuery(std::string_view query, std::string locale);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    std::uint32_t lineID(int row) const;
    // The row showing the line, if the query keeps it.
    std::optional<int> rowOfLine(std::uint32_t lineID) const;
    // The byte ranges of the row's line that match the query; none without a query.
    std::vector<std::pair<std::size_t, std::size_t>> matchRanges(int row) const;
    // The row's line as shown, and its bytes.
    QString lineText(int row) const;
    std::string_view lineBytes(int row) const { return bytesOfLine(lineID(row)); }

private:
    std::string_view bytesOfLine(std::uint32_t lineID) const;
    void refilter();

    const std::string* text_ = nullptr;
    LogDocument document_{LogDocument::Mode::plain};
    std::optional<TextMatcher> matcher_;
    // The line ids shown, in order.
    std::vector<std::uint32_t> shown_;
};

} // namespace pallinor
