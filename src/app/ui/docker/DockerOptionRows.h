// DockerOptionRows: one list of the Docker create sheets (subnets, labels, driver options...): its title, the rows
// of a list editor that may empty (a red remove button on every row, "Remove " + the title), and "Add " + the
// title less one final "s". A new list has no rows. Nothing is checked while typing; what is sent are the rows
// holding more than white space, as typed. Main thread only.
//   auto* labels = new DockerOptionRows(QStringLiteral("Labels"), QStringLiteral("key=value"), group);
//   options.labels = labels->sentValues();
#pragma once

#include <QWidget>

#include <string>
#include <vector>

namespace pallinor {

class ListEditor;

class DockerOptionRows : public QWidget {
    Q_OBJECT

public:
    DockerOptionRows(const QString& title, const QString& placeholder, QWidget* parent);

    ListEditor* editor() const { return editor_; }
    std::vector<std::string> sentValues() const;

private:
    ListEditor* editor_;
};

// The entries that hold more than white space and line breaks, untrimmed, in order.
std::vector<std::string> nonBlankValues(const std::vector<std::string>& values);

} // namespace pallinor
