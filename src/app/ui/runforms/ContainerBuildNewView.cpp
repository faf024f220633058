/*
 * Lets the user choose a Dockerfile and a context folder, add tags and build arguments, and start
 * an image build. The sheet's inputs are two path strings and two list editors; sync() derives the
 * rest of the display from them and from the app state, and it runs after each edit, choice,
 * observed state change or change on disk. The choosers and the build are coroutines started from
 * button clicks. buildImage() copies the inputs, closes the sheet and only then waits for the
 * build, which thus outlasts the dialog.
 */
#include "app/ui/runforms/ContainerBuildNewView.h"

#include "app/base/UnicodeText.h"
#include "app/state/AppState.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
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

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pallinor {

namespace {

constexpr int buildStackSpacing = 16;
constexpr int sheetMinimumWidth = 640;
constexpr int sheetMinimumHeight = 520;
constexpr int idealHeight = 640;

void makeSecondary(QLabel* label) {
    applySecondaryTextColor(label);
}

// Makes a titled list editor and adds it to the section. The returned editor belongs to its row,
// so callers keep the pointer but must not delete it.
ListEditor* makeRepeatableRow(SectionBox* section, const char* flag, const char* description, const char* placeholder,
                              const char* addTitle) {
    auto* row = new QWidget(section);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(makeFlagTitle(flag, description, row));
    auto* editor = new ListEditor({.placeholder = QString::fromUtf8(placeholder),
                                   .addTitle = QString::fromUtf8(addTitle),
                                   .removeLabel = QStringLiteral("Remove ") + QString::fromUtf8(flag)},
                                  row);
    // Starts the list with one empty value instead of none.
    editor->setValues({""});
    layout->addWidget(editor);
    section->addRow(row);
    return editor;
}

std::string trimmed(const std::string& text) {
    return trimmingWhitespaceAndNewlines(text);
}

} // namespace

// Creates the widgets first, connects the signals next and calls sync() last, since sync() uses
// the labels, editors, buttons and watcher without null checks.
ContainerBuildNewView::ContainerBuildNewView(AppState& state, QWidget* parent)
    : Sheet(parent)
    , state_(state)
    , watcher_(new QFileSystemWatcher(this)) {
    setWindowTitle(QStringLiteral("New Container Build"));
    setMinimumSize(sheetMinimumWidth, sheetMinimumHeight);
    resize(sheetMinimumWidth, idealHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(buildStackSpacing);
    auto* title = new QLabel(QStringLiteral("New Container Build"), this);
    applyTextStyle(title, TextStyle::headline);
    layout->addWidget(title);
    auto* subtitle = new QLabel(QStringLiteral("Build an image from a Dockerfile and context directory. Leave tags "
                                               "empty to use the CLI default tag."),
                                this);
    subtitle->setWordWrap(true);
    applyTextStyle(subtitle, TextStyle::caption);
    makeSecondary(subtitle);
    layout->addWidget(subtitle);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent; the scroll area takes ownership in setWidget() below.
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setSpacing(buildStackSpacing);
    stack->setContentsMargins(0, 0, 0, 8);
    auto* inputs = new SectionBox(QStringLiteral("Build Inputs"), content);
    const BuildPathRow dockerfile = makeBuildPathRow({.title = "--file",
                                                      .description = "Path to the Dockerfile used for the build.",
                                                      .buttonTitle = "Choose Dockerfile",
                                                      .buttonIdentifier = "containerBuild.chooseDockerfile"},
                                                     inputs);
    const BuildPathRow context =
        makeBuildPathRow({.title = "<context-dir>",
                          .description = "Build context directory passed as the positional argument.",
                          .buttonTitle = "Choose Context Directory",
                          .buttonIdentifier = "containerBuild.chooseContextDirectory"},
                         inputs);
    inputs->addRow(dockerfile.row);
    inputs->addRow(context.row);
    // Only the value and error labels are kept as members, because sync() updates them. The rows
    // and buttons live on in the widget tree, and the buttons are needed here just for their
    // connections.
    dockerfileValue_ = dockerfile.value;
    dockerfileError_ = dockerfile.error;
    contextValue_ = context.value;
    contextError_ = context.error;
    auto* flags = new SectionBox(QStringLiteral("Optional Flags"), content);
    tags_ =
        makeRepeatableRow(flags, "--tag", "Repeatable image tags.", "registry.example.com/team/app:latest", "Add Tag");
    buildArgs_ = makeRepeatableRow(flags, "--build-arg", "Repeatable build-time variables in key=value format.",
                                   "APP_ENV=prod", "Add Build Arg");
    stack->addWidget(inputs);
    stack->addWidget(flags);
    stack->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(12);
    warning_ =
        new QLabel(QStringLiteral("Container runtime is unavailable. Open Container System after restoring it."), this);
    applyTextStyle(warning_, TextStyle::caption);
    makeSecondary(warning_);
    footer->addWidget(warning_, 0, Qt::AlignVCenter);
    footer->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    setSymbol(cancel, "xmark");
    build_ = new QPushButton(QStringLiteral("Build"), this);
    setSymbol(build_, "hammer");
    setAccessibilityIdentifier(build_, "containerBuild.build");
    footer->addWidget(cancel, 0, Qt::AlignVCenter);
    footer->addWidget(build_, 0, Qt::AlignVCenter);
    layout->addLayout(footer);
    // Enter in the sheet triggers the build button, while the path buttons have auto-default
    // turned off in makeBuildPathRow().
    setDefaultButton(build_);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(build_, &QPushButton::clicked, this, [this] { startScreenTask(buildImage()); });
    connect(dockerfile.button, &QPushButton::clicked, this, [this] { startScreenTask(chooseDockerfile()); });
    connect(context.button, &QPushButton::clicked, this, [this] { startScreenTask(chooseContextDirectory()); });
    // Each edit validates again at once. sync() sets messages on the editors but not their values,
    // so it does not overwrite what is being typed.
    connect(tags_, &ListEditor::edited, this, &ContainerBuildNewView::sync);
    connect(buildArgs_, &ListEditor::edited, this, &ContainerBuildNewView::sync);
    // The choice can become invalid or valid again without any input here, for instance when the
    // Dockerfile is deleted or restored, so changes on disk also lead to sync().
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, &ContainerBuildNewView::sync);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &ContainerBuildNewView::sync);
    observeState(state_, this, {AppStateField::containerNavigationRestricted, AppStateField::isBatchActionRunning},
                 [this] { sync(); });
    sync();
}

// The values as the editor holds them; buildImage() normalizes its own copy.
std::vector<std::string> ContainerBuildNewView::tagValues() const {
    return tags_->values();
}

std::vector<std::string> ContainerBuildNewView::buildArgValues() const {
    return buildArgs_->values();
}

ValidationMessages ContainerBuildNewView::tagErrors() const {
    // The qualifier is needed: inside the class the plain name finds this member, which takes no
    // argument and hides the free function.
    return pallinor::tagErrors(tags_->values());
}

ValidationMessages ContainerBuildNewView::buildArgErrors() const {
    return buildArgumentErrors(buildArgs_->values());
}

// The validators return a message when something is wrong and nothing otherwise, so a value here
// means an error. The calls are the ones sync() shows messages from, which keeps the button and
// the visible messages in agreement.
bool ContainerBuildNewView::hasValidationErrors() const {
    return ContainerBuildValidation::validateFilePath(dockerfilePath_).has_value() ||
           ContainerBuildValidation::validateDirectoryPath(contextDirectoryPath_).has_value() ||
           holdsMessage(tagErrors()) || holdsMessage(buildArgErrors());
}

// The state is asked first, so the paths are not validated while a build could not start anyway.
bool ContainerBuildNewView::canBuild() const {
    if (state_.containerNavigationRestricted() || state_.isBatchActionRunning()) {
        return false;
    }
    return !hasValidationErrors();
}

// Recomputes the whole display from the current inputs and state and keeps no record of what
// changed, so it can be called at any time and any number of times.
void ContainerBuildNewView::sync() {
    showBuildPath(dockerfileValue_, dockerfilePath_, "No Dockerfile selected");
    showBuildPath(contextValue_, contextDirectoryPath_, "No context directory selected");
    dockerfileError_->setMessage(ContainerBuildValidation::validateFilePath(dockerfilePath_));
    contextError_->setMessage(ContainerBuildValidation::validateDirectoryPath(contextDirectoryPath_));
    tags_->setMessages(tagErrors());
    buildArgs_->setMessages(buildArgErrors());
    // The warning covers only the restricted case. While a batch action runs, the button is
    // disabled too, but its own text gives the reason.
    warning_->setVisible(state_.containerNavigationRestricted());
    build_->setText(state_.isBatchActionRunning() ? QStringLiteral("Building...") : QStringLiteral("Build"));
    build_->setEnabled(canBuild());
    // Done on each pass, because a path may have changed or reappeared since the last one.
    watchChosenPaths();
}

void ContainerBuildNewView::watchChosenPaths() {
    // A deleted path leaves the watcher's list; it is asked for again each time, so a path that comes back is
    // followed again.
    QStringList wanted;
    for (const std::string& path : {dockerfilePath_, contextDirectoryPath_}) {
        if (trimmed(path).empty()) {
            continue;
        }
        // Each path is watched together with its parent folder. When a watched file is deleted,
        // the folder is still followed, and a new entry there brings sync() back to pick the file
        // up again.
        wanted << QString::fromStdString(trimmed(path)) << QString::fromStdString(folderOfPath(path));
    }
    // The watcher keeps files and folders in separate lists; both are needed to tell what is
    // already followed.
    const QStringList watched = watcher_->files() + watcher_->directories();
    QStringList missing;
    for (const QString& path : wanted) {
        // For "/work/app/Dockerfile" with the context "/work/app", the wanted list holds
        // "/work/app" twice, as the file's folder and as the context, and the check against
        // `missing` keeps one. A bare file name has an empty folder, which is skipped, and a path
        // that does not exist cannot be watched yet.
        if (!path.isEmpty() && !watched.contains(path) && !missing.contains(path) && QFileInfo::exists(path)) {
            missing << path;
        }
    }
    // addPaths() warns when given an empty list, so it is called only with something to add.
    if (!missing.isEmpty()) {
        watcher_->addPaths(missing);
    }
}

QCoro::Task<> ContainerBuildNewView::chooseDockerfile() {
    // Passes the sheet's strings by reference and `this` as the widget to check, so the shared
    // coroutine writes to them only while the sheet exists. The callback captures `this` and is
    // covered by the same check.
    return chooseBuildPath(BuildPathChoice::dockerfile, "Choose the Dockerfile to pass to container build --file.",
                           state_.pathChoicePrompt(), this, dockerfilePath_, contextDirectoryPath_, [this] { sync(); });
}

QCoro::Task<> ContainerBuildNewView::chooseContextDirectory() {
    return chooseBuildPath(BuildPathChoice::contextDirectory, "Choose the directory to pass as the build context.",
                           state_.pathChoicePrompt(), this, dockerfilePath_, contextDirectoryPath_, [this] { sync(); });
}

QCoro::Task<> ContainerBuildNewView::buildImage() {
    // The button's enabled state dates from the last sync(); the files or the app state may have
    // changed since, so the conditions are checked again at the click.
    if (!canBuild()) {
        co_return;
    }
    // Everything is read before the sheet closes: the presenter may delete it at once.
    AppState& state = state_;
    // The paths are trimmed here because they are stored exactly as chosen.
    std::string dockerfile = trimmed(dockerfilePath_);
    std::string context = trimmed(contextDirectoryPath_);
    std::vector<std::string> tags = ContainerBuildValidation::normalizedValues(tags_->values());
    std::vector<std::string> buildArgs = ContainerBuildValidation::normalizedValues(buildArgs_->values());
    // From here on only locals are used. `state` refers to the app state directly, so the call
    // below does not read a member of a sheet that may be gone.
    accept();
    co_await state.buildImage(std::move(dockerfile), std::move(context), std::move(tags), std::move(buildArgs));
}

} // namespace pallinor
