/*
 * Collects the options of one Docker image build and starts it. The constructor lays out the
 * sections first, because makeSections fills the widget members that the connections and sync then
 * use. Path choices, list edits and three observed state fields lead to sync, which recomputes
 * messages, labels and the Build button from the current values. Apart from the two paths, which
 * are members, the values live in the widgets and are read when needed. Pressing Build tests
 * canBuild again, reads the options, closes the sheet and then starts the task.
 */
#include "app/ui/docker/DockerBuildNewView.h"

#include "app/state/AppState.h"
#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/ListEditor.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/SectionBox.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/runforms/BuildSheetRows.h"
#include "app/ui/runforms/model/BuildSheetRules.h"
#include "app/ui/runforms/model/BuildValidation.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pallinor {

namespace {

constexpr int stackSpacing = 16;
constexpr int buildSheetMinimumWidth = 680;
constexpr int buildSheetMinimumHeight = 560;
// Only the opening height; the sheet can be shrunk to buildSheetMinimumHeight, where the sections
// scroll.
constexpr int idealHeight = 780;
constexpr const char* tagFlag = "--tag";

// Adds a titled list editor as one row of the section. The flag doubles as the editor's object
// name, which is what list() searches for, so each flag may be used for one list only.
ListEditor* addList(SectionBox* section, const char* flag, const char* placeholder) {
    auto* block = new QWidget(section);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(6);
    layout->addWidget(makeFlagTitle(flag, nullptr, block));
    auto* editor = new ListEditor({.placeholder = QString::fromUtf8(placeholder),
                                   .addTitle = QStringLiteral("Add"),
                                   .removeLabel = QStringLiteral("Remove ") + QString::fromUtf8(flag),
                                   .removeRule = ListEditor::RemoveRule::always},
                                  block);
    editor->setObjectName(QString::fromUtf8(flag));
    layout->addWidget(editor);
    section->addRow(block);
    return editor;
}

// The placeholder is also the object name that textField() searches for, so changing the visible
// hint changes the lookup key. The network field, for example, is found as "--network" although it
// opens with the text "default".
QLineEdit* addTextField(SectionBox* section, const char* placeholder, const char* initial = "") {
    auto* field = new QLineEdit(QString::fromUtf8(initial), section);
    field->setPlaceholderText(QString::fromUtf8(placeholder));
    field->setObjectName(QString::fromUtf8(placeholder));
    section->addRow(field);
    return field;
}

// As with the text fields, the visible title is the key by which toggle() finds the switch.
QCheckBox* addSwitch(SectionBox* section, const char* title, bool on = false) {
    auto* toggle = new QCheckBox(QString::fromUtf8(title), section);
    toggle->setChecked(on);
    toggle->setObjectName(QString::fromUtf8(title));
    section->addRow(toggle);
    return toggle;
}

std::string text(const QLineEdit* field) {
    return field->text().toStdString();
}

} // namespace

DockerBuildNewView::DockerBuildNewView(AppState& state, QWidget* parent)
    : Sheet(parent)
    , state_(state) {
    setWindowTitle(QStringLiteral("New Docker Build"));
    setMinimumSize(buildSheetMinimumWidth, buildSheetMinimumHeight);
    resize(buildSheetMinimumWidth, idealHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(stackSpacing);
    auto* title = new QLabel(QStringLiteral("New Docker Build"), this);
    applyTextStyle(title, TextStyle::headline);
    layout->addWidget(title);

    auto* scroll = new QScrollArea(this);
    // The content follows the width of the viewport, which is why the horizontal scroll bar can be
    // switched off; only the height scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Has to come before the connections below: it creates the choose buttons and list editors,
    // whose members are null until then. The scroll area takes ownership of the returned widget,
    // which has no parent yet.
    scroll->setWidget(makeSections());
    layout->addWidget(scroll, 1);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(12);
    socketNote_ =
        new QLabel(QStringLiteral("Configure a Docker socket location in Preferences to build with Docker."), this);
    applyTextStyle(socketNote_, TextStyle::caption);
    applySecondaryTextColor(socketNote_);
    footer->addWidget(socketNote_, 0, Qt::AlignVCenter);
    footer->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    setSymbol(cancel, "xmark");
    build_ = new QPushButton(QStringLiteral("Build"), this);
    setSymbol(build_, "hammer");
    footer->addWidget(cancel, 0, Qt::AlignVCenter);
    footer->addWidget(build_, 0, Qt::AlignVCenter);
    layout->addLayout(footer);
    setCancelButton(cancel);
    setDefaultButton(build_);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(build_, &QPushButton::clicked, this, &DockerBuildNewView::build);
    connect(chooseDockerfile_, &QPushButton::clicked, this, [this] { startScreenTask(chooseDockerfile()); });
    connect(chooseContext_, &QPushButton::clicked, this, [this] { startScreenTask(chooseContextDirectory()); });
    // The text fields and switches are not connected, because no validation message and no part of
    // canBuild depends on them; buildOptions reads them when it is called.
    for (ListEditor* editor : {tags_, outputs_, buildArgs_, labels_, platforms_, cacheFrom_, extraHosts_}) {
        connect(editor, &ListEditor::edited, this, &DockerBuildNewView::sync);
    }
    // The tag list always offers a row to type into.
    connect(tags_, &ListEditor::edited, this, [this] {
        // Runs after an edit has left the list without items, for instance when its last row was
        // removed.
        if (tags_->items().empty()) {
            tags_->addRow();
        }
    });
    // These are the state fields that canBuild reads, so the button, its text and the socket note
    // follow changes made elsewhere while the sheet is open.
    observeState(state_, this,
                 {AppStateField::dockerSocketLocation, AppStateField::dockerNavigationRestricted,
                  AppStateField::isBatchActionRunning},
                 [this] { sync(); });
    // Shows the starting state, with both paths empty, before any edit or state change arrives.
    sync();
}

// Creates the five sections and stores the widgets that the other methods read. Returns the
// content without a parent; the caller has to hand it to an owner.
QWidget* DockerBuildNewView::makeSections() {
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setSpacing(stackSpacing);
    stack->setContentsMargins(0, 0, 8, 0);

    auto* inputs = new SectionBox(QStringLiteral("Build Inputs"), content);
    const BuildPathRow dockerfile = makeBuildPathRow(
        {.title = "--file", .buttonTitle = "Choose Dockerfile", .rowSpacing = 6, .lineSpacing = 10}, inputs);
    const BuildPathRow context = makeBuildPathRow(
        {.title = "PATH", .buttonTitle = "Choose Context", .rowSpacing = 6, .lineSpacing = 10}, inputs);
    inputs->addRow(dockerfile.row);
    inputs->addRow(context.row);
    dockerfileValue_ = dockerfile.value;
    dockerfileError_ = dockerfile.error;
    chooseDockerfile_ = dockerfile.button;
    contextValue_ = context.value;
    contextError_ = context.error;
    chooseContext_ = context.button;

    auto* output = new SectionBox(QStringLiteral("Image Output"), content);
    tags_ = addList(output, tagFlag, "registry.example.com/team/app:latest");
    // One empty value gives the list a blank row from the start; the other lists are left as they
    // were created.
    tags_->setValues({""});
    outputs_ = addList(output, "--output", "type=docker");
    quiet_ = addSwitch(output, "--quiet");

    auto* parameters = new SectionBox(QStringLiteral("Build Parameters"), content);
    buildArgs_ = addList(parameters, "--build-arg", "APP_ENV=prod");
    labels_ = addList(parameters, "--label", "org.opencontainers.image.title=app");
    target_ = addTextField(parameters, "--target");
    platforms_ = addList(parameters, "--platform", "single platform only, e.g. linux/amd64 or linux/arm64");

    auto* cache = new SectionBox(QStringLiteral("Cache and Sources"), content);
    noCache_ = addSwitch(cache, "--no-cache");
    pull_ = addSwitch(cache, "--pull");
    cacheFrom_ = addList(cache, "--cache-from", "type=registry,ref=user/app:cache");

    auto* container = new SectionBox(QStringLiteral("Build Container"), content);
    networkMode_ = addTextField(container, "--network", "default");
    shmSize_ = addTextField(container, "--shm-size");
    extraHosts_ = addList(container, "--add-host", "host:ip");
    // The one switch that starts on, so an untouched form passes removeIntermediateContainers as
    // true.
    removeIntermediate_ = addSwitch(container, "Remove intermediate containers", true);
    forceRemoveIntermediate_ = addSwitch(container, "Force remove intermediate containers");

    for (SectionBox* section : {inputs, output, parameters, cache, container}) {
        stack->addWidget(section);
    }
    // Takes up spare height, so the sections stay together at the top when the viewport is taller
    // than they are.
    stack->addStretch(1);
    return content;
}

// Searches all descendants by object name and gives null when no list has this flag. The name is
// case-sensitive and includes the dashes.
ListEditor* DockerBuildNewView::list(const char* flag) const {
    return findChild<ListEditor*>(QString::fromUtf8(flag));
}

QLineEdit* DockerBuildNewView::textField(const char* placeholder) const {
    return findChild<QLineEdit*>(QString::fromUtf8(placeholder));
}

QCheckBox* DockerBuildNewView::toggle(const char* title) const {
    return findChild<QCheckBox*>(QString::fromUtf8(title));
}

ValidationMessages DockerBuildNewView::tagErrors() const {
    return ContainerBuildValidation::validateOptionalList(tags_->values(), DockerBuildValidation::validateNoWhitespace);
}

ValidationMessages DockerBuildNewView::buildArgErrors() const {
    return buildArgumentErrors(buildArgs_->values());
}

// Labels go through the same check as build arguments, so both lists follow one rule for their
// entries.
ValidationMessages DockerBuildNewView::labelErrors() const {
    return buildArgumentErrors(labels_->values());
}

ValidationMessages DockerBuildNewView::keyValueErrors() const {
    ValidationMessages messages = buildArgErrors();
    const ValidationMessages labels = labelErrors();
    messages.insert(messages.end(), labels.begin(), labels.end());
    return messages;
}

// True as soon as one check fails. The Dockerfile is checked together with the context directory,
// so choosing a new context can change the Dockerfile's result. Outputs, platforms, cache sources,
// extra hosts and the text fields are not checked here and do not hold back Build.
bool DockerBuildNewView::hasValidationErrors() const {
    return DockerBuildValidation::validateDockerfilePath(dockerfilePath_, contextDirectoryPath_).has_value() ||
           DockerBuildValidation::validateDirectoryPath(contextDirectoryPath_).has_value() ||
           holdsMessage(tagErrors()) || holdsMessage(keyValueErrors());
}

// Computed afresh on each call from the state and the form, with nothing cached, so build() gets a
// current answer even if sync has not run since the last change.
bool DockerBuildNewView::canBuild() const {
    return state_.dockerSocketLocation().has_value() && !state_.dockerNavigationRestricted() &&
           !state_.isBatchActionRunning() && !hasValidationErrors();
}

DockerBuildOptions DockerBuildNewView::buildOptions() const {
    return DockerBuildValidation::makeOptions(
        {.dockerfilePath = dockerfilePath_,
         .contextDirectoryPath = contextDirectoryPath_,
         .tags = tags_->values(),
         .buildArgs = buildArgs_->values(),
         .labels = labels_->values(),
         .platforms = platforms_->values(),
         .cacheFrom = cacheFrom_->values(),
         .outputs = outputs_->values(),
         .extraHosts = extraHosts_->values(),
         .target = text(target_),
         .networkMode = text(networkMode_),
         .shmSize = text(shmSize_),
         .noCache = noCache_->isChecked(),
         .pull = pull_->isChecked(),
         .quiet = quiet_->isChecked(),
         .removeIntermediateContainers = removeIntermediate_->isChecked(),
         .forceRemoveIntermediateContainers = forceRemoveIntermediate_->isChecked()});
}

// Brings everything that depends on the form or the state up to date. Both paths are validated on
// each call, even if only one was chosen, because the Dockerfile's message also depends on the
// context.
void DockerBuildNewView::sync() {
    showBuildPath(dockerfileValue_, dockerfilePath_, "No Dockerfile selected");
    showBuildPath(contextValue_, contextDirectoryPath_, "No context directory selected");
    dockerfileError_->setMessage(DockerBuildValidation::validateDockerfilePath(dockerfilePath_, contextDirectoryPath_));
    contextError_->setMessage(DockerBuildValidation::validateDirectoryPath(contextDirectoryPath_));
    tags_->setMessages(tagErrors());
    buildArgs_->setMessages(buildArgErrors());
    labels_->setMessages(labelErrors());
    socketNote_->setVisible(!state_.dockerSocketLocation().has_value());
    // The text follows the shared batch flag, so it reads "Building..." during any batch action
    // the state reports, not only a build started from here.
    build_->setText(state_.isBatchActionRunning() ? QStringLiteral("Building...") : QStringLiteral("Build"));
    build_->setEnabled(canBuild());
}

// Passes on both paths, whichever of the two is being chosen, with sync as the callback that
// refreshes the labels and messages. This is not a coroutine itself; it returns the chooser's
// task, which the button's handler starts as a screen task.
QCoro::Task<> DockerBuildNewView::chooseDockerfile() {
    return chooseBuildPath(BuildPathChoice::dockerfile, "", state_.pathChoicePrompt(), this, dockerfilePath_,
                           contextDirectoryPath_, [this] { sync(); });
}

QCoro::Task<> DockerBuildNewView::chooseContextDirectory() {
    return chooseBuildPath(BuildPathChoice::contextDirectory, "", state_.pathChoicePrompt(), this, dockerfilePath_,
                           contextDirectoryPath_, [this] { sync(); });
}

void DockerBuildNewView::build() {
    // Tested again because this method is public and can be called without going through the
    // button, whose enabled state is only as recent as the last sync.
    if (!canBuild()) {
        return;
    }
    // Read before the sheet closes: the presenter may delete it at once.
    AppState& state = state_;
    DockerBuildOptions options = buildOptions();
    accept();
    // From accept() on, only the two locals are used: the reference to the state and the options,
    // which are moved into the build. Reading a member or widget here could touch a deleted sheet.
    startScreenTask(state.buildDockerImage(std::move(options)));
}

} // namespace pallinor
