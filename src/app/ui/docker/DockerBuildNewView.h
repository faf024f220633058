// DockerBuildNewView: the "New Docker Build" sheet: the Dockerfile and context (set only by the path chooser),
// the `docker build` options it offers as lists, fields and switches, each message under its row. Build is
// offered while every check passes, a Docker socket is configured, Docker is not restricted and no long action
// runs; it closes the sheet (accept), then starts the state's build with the options read at that moment. The
// sheet shows nothing of the build, whose failures end in the build history. Main thread only; made afresh for
// each presentation, owned by its presenter; the state outlives it.
//   auto* sheet = new DockerBuildNewView(state, window);
//   sheet->open();
#pragma once

#include "app/docker/DockerBuildOptions.h"
#include "app/model/FormValidation.h"
#include "app/ui/kit/Sheet.h"

#include <qcoro/qcorotask.h>

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pallinor {

class AppState;
class InlineErrorLabel;
class ListEditor;

class DockerBuildNewView : public Sheet {
    Q_OBJECT

public:
    DockerBuildNewView(AppState& state, QWidget* parent);

    const std::string& dockerfilePath() const { return dockerfilePath_; }
    const std::string& contextDirectoryPath() const { return contextDirectoryPath_; }
    ValidationMessages tagErrors() const;
    ValidationMessages buildArgErrors() const;
    ValidationMessages labelErrors() const;
    // The build arguments' messages, then the labels'.
    ValidationMessages keyValueErrors() const;
    bool hasValidationErrors() const;
    bool canBuild() const;
    // The options Build would hand over now: every entry tidied, nothing checked.
    DockerBuildOptions buildOptions() const;

    QCoro::Task<> chooseDockerfile();
    QCoro::Task<> chooseContextDirectory();
    // Nothing unless canBuild; closes the sheet, then starts the build as a screen task.
    void build();

    // The list titled with this flag ("--tag", "--output", ...).
    ListEditor* list(const char* flag) const;
    QLineEdit* textField(const char* placeholder) const;
    QCheckBox* toggle(const char* title) const;
    QLabel* dockerfileLabel() const { return dockerfileValue_; }
    QLabel* contextLabel() const { return contextValue_; }
    InlineErrorLabel* dockerfileError() const { return dockerfileError_; }
    InlineErrorLabel* contextError() const { return contextError_; }
    QPushButton* chooseDockerfileButton() const { return chooseDockerfile_; }
    QPushButton* chooseContextButton() const { return chooseContext_; }
    QLabel* socketNote() const { return socketNote_; }
    QPushButton* buildButton() const { return build_; }

    void sync();

private:
    QWidget* makeSections();

    AppState& state_;
    std::string dockerfilePath_;
    std::string contextDirectoryPath_;
    QLabel* dockerfileValue_ = nullptr;
    InlineErrorLabel* dockerfileError_ = nullptr;
    QPushButton* chooseDockerfile_ = nullptr;
    QLabel* contextValue_ = nullptr;
    InlineErrorLabel* contextError_ = nullptr;
    QPushButton* chooseContext_ = nullptr;
    ListEditor* tags_ = nullptr;
    ListEditor* outputs_ = nullptr;
    ListEditor* buildArgs_ = nullptr;
    ListEditor* labels_ = nullptr;
    ListEditor* platforms_ = nullptr;
    ListEditor* cacheFrom_ = nullptr;
    ListEditor* extraHosts_ = nullptr;
    QLineEdit* target_ = nullptr;
    QLineEdit* networkMode_ = nullptr;
    QLineEdit* shmSize_ = nullptr;
    QCheckBox* quiet_ = nullptr;
    QCheckBox* noCache_ = nullptr;
    QCheckBox* pull_ = nullptr;
    QCheckBox* removeIntermediate_ = nullptr;
    QCheckBox* forceRemoveIntermediate_ = nullptr;
    QLabel* socketNote_ = nullptr;
    QPushButton* build_ = nullptr;
};

} // namespace pallinor
