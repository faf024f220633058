// ContainerBuildNewView: the sheet that builds an image with the container runtime from a chosen Dockerfile and
// context folder, with optional tags and build arguments. The paths come only from the path chooser; they and
// their folders are watched, so a Dockerfile deleted while the sheet is open shows its message and disables Build
// at once. Build is offered while every input is valid, the runtime is reachable and no long action runs; it
// closes the sheet (accept), then awaits AppState::buildImage with the trimmed paths and the tidied lists. The
// sheet shows nothing of the build. Main thread only; the presenter owns the sheet (SheetBinding), the state
// outlives it.
//   bindSheet(state, ..., window, [&state](QWidget* w) { return new ContainerBuildNewView(state, w); });
#pragma once

#include "app/model/FormValidation.h"
#include "app/ui/kit/Sheet.h"

#include <qcoro/qcorotask.h>

#include <string>
#include <vector>

class QFileSystemWatcher;
class QLabel;
class QPushButton;

namespace pallinor {

class AppState;
class InlineErrorLabel;
class ListEditor;

class ContainerBuildNewView : public Sheet {
    Q_OBJECT

public:
    ContainerBuildNewView(AppState& state, QWidget* parent);

    const std::string& dockerfilePath() const { return dockerfilePath_; }
    const std::string& contextDirectoryPath() const { return contextDirectoryPath_; }
    std::vector<std::string> tagValues() const;
    std::vector<std::string> buildArgValues() const;
    ValidationMessages tagErrors() const;
    ValidationMessages buildArgErrors() const;
    bool hasValidationErrors() const;
    bool canBuild() const;

    QCoro::Task<> chooseDockerfile();
    QCoro::Task<> chooseContextDirectory();
    // Nothing unless canBuild; closes the sheet, then awaits the state's build.
    QCoro::Task<> buildImage();

    ListEditor* tagEditor() const { return tags_; }
    ListEditor* buildArgEditor() const { return buildArgs_; }
    QLabel* dockerfileLabel() const { return dockerfileValue_; }
    QLabel* contextLabel() const { return contextValue_; }
    QLabel* unavailableWarning() const { return warning_; }
    QPushButton* buildButton() const { return build_; }

    void sync();

private:
    void watchChosenPaths();

    AppState& state_;
    std::string dockerfilePath_;
    std::string contextDirectoryPath_;
    QLabel* dockerfileValue_ = nullptr;
    InlineErrorLabel* dockerfileError_ = nullptr;
    QLabel* contextValue_ = nullptr;
    InlineErrorLabel* contextError_ = nullptr;
    ListEditor* tags_ = nullptr;
    ListEditor* buildArgs_ = nullptr;
    QLabel* warning_ = nullptr;
    QPushButton* build_ = nullptr;
    QFileSystemWatcher* watcher_;
};

} // namespace pallinor
