// DockerRunView: the form that runs the selected Docker image: the container name, the AWS block and the saved
// environment, then the 97 `docker run` options as rows in ten sections, and Run. The values live in one
// DockerRunOptions beside the environment id and the AWS choice, start from their defaults and are saved nowhere.
// One sync() (after each edit and each change of the state fields it reads) works out every message, the
// pickers' choices and Run's state; it never makes or destroys a widget and touches only those whose text,
// message or state changed, the pickers' choices only when the names changed. At its first show the form loads the
// engine's volumes, networks and plug-ins once. Run builds the container-create body, prepares the AWS grant and
// hands the run to AppState::runDockerContainer, which reports the outcome. Main thread only; the state outlives
// the form.
//   auto* form = new DockerRunView(state, detailPanel);
#pragma once

#include "app/aws/AWSRecords.h"
#include "app/base/UUID.h"
#include "app/docker/DockerRunCheck.h"
#include "app/docker/DockerRunOptions.h"
#include "app/docker/DockerSocket.h"
#include "app/model/PickerChoices.h"
#include "app/ui/kit/RunButton.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <string_view>
#include <vector>

class QLabel;

namespace pallinor {

class AppState;
class AWSLaunchOptionsView;
class InlineErrorLabel;
class MultiValuePickerOptionRow;
class OptionRow;
class SavedEnvironmentLine;
class SingleValuePickerOptionRow;
class ValuePicker;

class DockerRunView : public QWidget {
    Q_OBJECT

public:
    explicit DockerRunView(AppState& state, QWidget* parent = nullptr);

    // The form's values as a run takes them: the options with the chosen environment's variables.
    DockerRunOptions runOptions() const;
    const DockerRunOptions& options() const { return options_; }
    const DockerRunCheck& check() const { return check_; }
    bool hasValidationErrors() const;
    std::vector<std::string> availableDockerNetworkNames() const;
    std::vector<std::string> availableDockerVolumeNames() const;
    std::vector<std::string> availableDockerVolumeDrivers() const;
    // `--pull` as the engine client takes it: missing unless switched on with exactly "always" or "never".
    static DockerSocket::PullPolicy pullPolicy(const DockerRunOptions& options);

    // The row of an option by its flag ("--cpus"), the environment picker, the AWS block, Run and its hint.
    OptionRow* row(std::string_view flag) const;
    ValuePicker* environmentPicker() const;
    AWSLaunchOptionsView* awsBlock() const { return aws_; }
    InlineErrorLabel* awsErrorLine() const { return awsError_; }
    const AWSContainerLaunchOptions& awsChoice() const { return awsChoice_; }
    RunButton* runButton() const { return run_; }
    QLabel* selectImageHint() const { return hint_; }

    void sync();
    // Nothing unless Run is enabled and no run of this form still prepares; never throws.
    QCoro::Task<> runContainer();
    // Asks for a file for the entry at `position` of a file list; the answer fills that entry if it still exists.
    QCoro::Task<> chooseFile(std::vector<std::string> DockerRunOptions::*values, int position, std::string title,
                             std::string message);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeSections();
    bool runBlocked() const;
    std::vector<std::string> networkNames() const;
    std::vector<std::string> volumeNames() const;
    std::vector<std::string> volumeDrivers() const;
    QCoro::Task<> loadPickerChoices();

    AppState& state_;
    DockerRunOptions options_;
    std::optional<UUID> environmentID_;
    DockerRunCheck check_;
    PickerChoices networkChoices_;
    PickerChoices volumeDriverChoices_;
    PickerChoices volumeChoices_;
    AWSContainerLaunchOptions awsChoice_; // edited in place by the AWS section
    bool awsBlocks_ = false;
    bool imageSelected_ = false;
    // From Run's press until the state takes the run: a second press meanwhile would start a second container.
    bool preparing_ = false;
    bool loaded_ = false;
    std::vector<OptionRow*> rows_; // by position in the option table
    SingleValuePickerOptionRow* network_ = nullptr;
    SingleValuePickerOptionRow* volumeDriver_ = nullptr;
    MultiValuePickerOptionRow* volumes_ = nullptr;
    SavedEnvironmentLine* environment_ = nullptr;
    AWSLaunchOptionsView* aws_ = nullptr;
    InlineErrorLabel* awsError_ = nullptr;
    QLabel* hint_;
    RunButton* run_;
};

} // namespace pallinor
