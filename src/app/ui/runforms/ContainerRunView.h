// ContainerRunView: the form that runs the selected image of the container runtime: every `container run` option
// as a row in four sections, the saved environment, the AWS block and Run. The values live in one
// ContainerRunOptions beside the environment id and the AWS choice, start from their defaults and are saved
// nowhere. One sync() (after each edit and each change of the state fields it reads) works out every message and
// Run's state afresh; it never makes or destroys a widget and touches only those whose text, message or state
// changed, the pickers' choices only when the names changed. Run hands the argument words, the environment, the AWS
// choice and the detach flag to AppState::runSelectedImage, which runs and reveals; the form shows no result.
// Main thread only; the state outlives the form.
//   auto* form = new ContainerRunView(state, detailPanel);
#pragma once

#include "app/aws/AWSRecords.h"
#include "app/base/UUID.h"
#include "app/model/PickerChoices.h"
#include "app/ui/kit/RunButton.h"
#include "app/ui/runforms/model/ContainerRunCheck.h"
#include "app/ui/runforms/model/ContainerRunOptions.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QLabel;

namespace pallinor {

class AppState;
class AWSLaunchOptionsView;
class NetworkOptionRow;
class MultiValueVolumeOptionRow;
class OptionRow;
class SavedEnvironmentLine;
class ValuePicker;

class ContainerRunView : public QWidget {
    Q_OBJECT

public:
    explicit ContainerRunView(AppState& state, QWidget* parent = nullptr);

    const ContainerRunOptions& runOptions() const { return options_; }
    const std::optional<UUID>& selectedEnvironmentID() const { return environmentID_; }
    const AWSContainerLaunchOptions& awsChoice() const { return awsChoice_; }
    // The messages of every option as last shown, in the order of the option table.
    const ContainerRunCheck& check() const { return check_; }
    bool hasValidationErrors() const { return check_.blocksRun; }
    std::vector<std::string> availableContainerNetworkNames() const;
    std::vector<std::string> availableContainerVolumeNames() const;

    // The row of an option by its flag word ("--dns"), the environment picker, the AWS block, Run and its hint.
    OptionRow* row(std::string_view flag) const;
    ValuePicker* environmentPicker() const;
    AWSLaunchOptionsView* awsBlock() const { return aws_; }
    RunButton* runButton() const { return run_; }
    QLabel* selectImageHint() const { return hint_; }

    void sync();
    // Nothing unless Run is enabled; awaits the state's run.
    QCoro::Task<> runContainer();

private:
    QWidget* makeSections();
    bool runBlocked() const;
    std::vector<std::string> networkNames() const;
    std::vector<std::string> volumeNames() const;
    std::vector<std::string> volumeNamesInUse() const;

    AppState& state_;
    ContainerRunOptions options_;
    std::optional<UUID> environmentID_;
    AWSContainerLaunchOptions awsChoice_; // edited in place by the AWS section
    bool imageSelected_ = false;
    ContainerRunCheck check_;
    PickerChoices networkChoices_;
    PickerChoices volumeChoices_;
    std::vector<OptionRow*> rows_; // by position in the option table
    NetworkOptionRow* network_ = nullptr;
    MultiValueVolumeOptionRow* volumes_ = nullptr;
    SavedEnvironmentLine* environment_ = nullptr;
    AWSLaunchOptionsView* aws_ = nullptr;
    QLabel* hint_;
    RunButton* run_;
};

} // namespace pallinor
