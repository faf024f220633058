// DockerBuildSheetFixture: a "New Docker Build" sheet open over a window on a state whose path chooser answers
// from a queue (nothing once it is empty) and records each request; with the helpers that type and choose as a
// user does.
//   class MyTest : public ::testing::Test, public DockerBuildSheetFixture {};
#pragma once

#include "app/state/AppState.h"
#include "app/state/PathChoicePrompt.h"
#include "app/ui/docker/DockerBuildNewView.h"
#include "app/ui/kit/ListEditor.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pallinor::test {

class DockerBuildSheetFixture {
protected:
    // The chooser of these dependencies is replaced by the scripted one.
    void openSheet(AppStateDependencies dependencies);
    void closeSheet();

    void choose(QPushButton* button, const std::filesystem::path& answer);
    // Adds a row to the list and types the value into it.
    void addEntry(const char* flag, const std::string& value) const;
    static QLineEdit* field(ListEditor* editor, std::size_t position);

    std::unique_ptr<AppState> state;
    std::unique_ptr<QWidget> window;
    QPointer<DockerBuildNewView> sheet;
    std::vector<PathChoiceRequest> requests;
    std::deque<std::optional<std::string>> answers;
};

} // namespace pallinor::test
