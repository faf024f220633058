/*
 * Sets a host pane and a container pane side by side and runs one copy at a time between them. A
 * button starts copyToLocal() or copyToContainer(), which reads the panes, builds the target path
 * and hands runCopy() two closures: the copy, for the worker pool, and the refresh of the
 * receiving pane. isBusy_ and errorMessage_ hold the progress and outcome; their setters and the
 * panes' selection signals all end in sync(), which derives the buttons and the status line.
 */
#include "app/ui/panels/CopyFileView.h"

#include "app/aws/AWSProfileStore.h"
#include "app/state/FailureDescription.h"
#include "app/state/OffMain.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/kit/WindowResizeGrip.h"
#include "app/ui/panels/LocalFileView.h"
#include "app/ui/panels/PanelParts.h"
#include "app/ui/panels/SharedContainerFileView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <system_error>
#include <utility>

namespace pallinor {

namespace {

constexpr int standardInset = 16;
constexpr int gripMargin = 4;

QFrame* divider(QFrame::Shape shape, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QPushButton* copyButton(const char* identifier, const char* text, std::string_view symbol, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    setAccessibilityIdentifier(button, identifier);
    setSymbol(button, symbol);
    return button;
}

} // namespace

// is_directory() follows symbolic links, so a link to a folder counts as that folder. With an
// error_code it returns false for a missing path instead of throwing, so "/data/gone" gives
// "/data".
std::filesystem::path CopyFileView::localDestinationDirectory(const std::optional<std::filesystem::path>& selected) {
    if (!selected) {
        return AWSProfileStore::realHomeDirectory();
    }
    std::error_code error;
    if (std::filesystem::is_directory(*selected, error)) {
        return *selected;
    }
    return selected->parent_path();
}

// For an item named a.txt, "/etc" gives "/etc/a.txt", while "/" and an empty directory both give
// "/a.txt".
std::string CopyFileView::containerTargetPath(const std::string& directory, const std::filesystem::path& localItem) {
    return directory + (directory.ends_with('/') ? "" : "/") + localItem.filename().string();
}

CopyFileView::CopyFileView(WorkerPool& pool, std::string containerID, bool isDockerContainer, QWidget* parent)
    : Sheet(parent)
    , pool_(pool)
    , containerID_(std::move(containerID))
    , commands_{.isDockerContainer = isDockerContainer} {
    setAccessibilityIdentifier(this, "copyFiles");
    // The constructor's parameter has been moved from by now, so the body reads containerID_.
    setWindowTitle(toQString("Browse Files — " + containerID_));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    layout->addWidget(divider(QFrame::HLine, this));

    auto* panes = new QHBoxLayout;
    panes->setSpacing(0);
    localFiles_ = new LocalFileView(AWSProfileStore::realHomeDirectory(), this);
    localFiles_->setMinimumWidth(320);
    panes->addWidget(localFiles_, 1);
    panes->addWidget(divider(QFrame::VLine, this));
    panes->addWidget(makeCopyColumn());
    panes->addWidget(divider(QFrame::VLine, this));
    containerFiles_ = new SharedContainerFileView(pool, containerID_, isDockerContainer, this);
    containerFiles_->setMinimumWidth(320);
    panes->addWidget(containerFiles_, 1);
    layout->addLayout(panes, 1);
    layout->addWidget(makeStatusLine());

    // Takes the place of QDialog's own size grip, switched off below. It is in no layout, so
    // resizeEvent() positions it, and it has to exist before the first such event because the
    // handler does not check for null.
    grip_ = new WindowResizeGrip(this);
    setAccessibilityIdentifier(grip_, "copyFiles.resizeGrip");
    setSizeGripEnabled(false);
    setMinimumSize(minimumSheetSize);
    resize(idealSheetSize);

    connect(localFiles_, &LocalFileView::selectedURLChanged, this, [this] { sync(); });
    connect(containerFiles_, &SharedContainerFileView::selectedEntryChanged, this, [this] { sync(); });
    connect(copyToLocalButton_, &QPushButton::clicked, this, [this] { startScreenTask(copyToLocal()); });
    connect(copyToContainerButton_, &QPushButton::clicked, this, [this] { startScreenTask(copyToContainer()); });
    // Has to come last: sync() uses both panes, both buttons and the status widgets without a null
    // check.
    sync();
}

QWidget* CopyFileView::makeHeader() {
    auto* header = new QWidget(this);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(standardInset, standardInset, standardInset, standardInset);
    auto* title = new QLabel(toQString("Browse Files — " + containerID_), header);
    setAccessibilityIdentifier(title, "copyFiles.title");
    // By default QLabel guesses whether its text is rich text; the plain format shows the
    // identifier character for character.
    title->setTextFormat(Qt::PlainText);
    applyTextStyle(title, TextStyle::headline);
    layout->addWidget(title);
    layout->addStretch(1);
    auto* close = makeCloseButton("copyFiles.close", header);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(close);
    return header;
}

QWidget* CopyFileView::makeCopyColumn() {
    auto* column = new QWidget(this);
    column->setFixedWidth(180);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(standardInset, standardInset, standardInset, standardInset);
    layout->setSpacing(16);
    layout->addStretch(1);
    copyToLocalButton_ = copyButton("copyFiles.copyToLocal", "Copy to Local", "arrow.down.doc", column);
    layout->addWidget(copyToLocalButton_, 0, Qt::AlignHCenter);
    copyToContainerButton_ = copyButton("copyFiles.copyToContainer", "Copy to Container", "arrow.up.doc", column);
    layout->addWidget(copyToContainerButton_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return column;
}

QWidget* CopyFileView::makeStatusLine() {
    statusLine_ = new QWidget(this);
    setAccessibilityIdentifier(statusLine_, "copyFiles.status");
    auto* layout = new QVBoxLayout(statusLine_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(divider(QFrame::HLine, statusLine_));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(8, 8, 8, 8);

    // Groups the spinner and its text so that sync() can show or hide both with one call.
    copying_ = new QWidget(statusLine_);
    auto* copyingLayout = new QHBoxLayout(copying_);
    copyingLayout->setContentsMargins(0, 0, 0, 0);
    QProgressBar* spinner = makeSpinner("copyFiles.copyingIndicator", copying_);
    spinner->setFixedSize(spinner->size() * 0.7);
    copyingLayout->addWidget(spinner);
    auto* text = new QLabel(QStringLiteral("Copying…"), copying_);
    setAccessibilityIdentifier(text, "copyFiles.copying");
    applyTextStyle(text, TextStyle::caption);
    applySecondaryTextColor(text);
    copyingLayout->addWidget(text);
    row->addWidget(copying_);

    error_ = makeWrappedErrorLabel("copyFiles.error", 0, statusLine_);
    row->addWidget(error_, 1);
    row->addStretch(0);
    layout->addLayout(row);
    return statusLine_;
}

// Both selections are read before the await, so selecting something else meanwhile does not alter
// the running copy. An entry "hosts" goes to "/tmp/out/hosts" when the folder "/tmp/out" is
// selected, and to "/tmp/hosts" when the file "/tmp/a.txt" is.
QCoro::Task<> CopyFileView::copyToLocal() {
    const std::optional<ContainerFileEntry> entry = containerFiles_->selectedEntry();
    if (!entry) {
        co_return;
    }
    const std::string hostPath = (localDestinationDirectory(localFiles_->selectedURL()) / entry->name).string();
    // The copy closure runs on a worker and may outlive the sheet, so it captures values and not
    // `this`. The second closure may capture `this`, since runCopy() calls it only after finding
    // the sheet alive.
    QCoro::Task<> copying = runCopy([commands = commands_, id = containerID_, from = entry->fullPath,
                                     hostPath] { commands.copyFromContainer(id, from, hostPath); },
                                    [this] { localFiles_->setRefreshToken(++localRefreshToken_); });
    // No member may be used after this await, as the sheet can be gone when it resumes.
    co_await copying;
}

// The same steps as copyToLocal() in the other direction, with a counter of its own: each success
// raises it, so the container pane gets a token different from the last.
QCoro::Task<> CopyFileView::copyToContainer() {
    const std::optional<std::filesystem::path> url = localFiles_->selectedURL();
    if (!url) {
        co_return;
    }
    const std::string target = containerTargetPath(containerFiles_->currentDirectory(), *url);
    QCoro::Task<> copying = runCopy([commands = commands_, id = containerID_, hostPath = url->string(),
                                     target] { commands.copyToContainer(id, hostPath, target); },
                                    [this] { containerFiles_->setRefreshToken(++containerRefreshToken_); });
    co_await copying;
}

// Does not test isBusy_ itself; it relies on sync() keeping both buttons off while a copy runs, so
// a new caller has to make that check.
QCoro::Task<> CopyFileView::runCopy(std::function<void()> copy, std::function<void()> succeeded) {
    setBusy(true);
    setErrorMessage(std::nullopt);
    // Lives in the coroutine's frame, so it can be tested after the await without touching the
    // sheet, and it turns null if the sheet is destroyed meanwhile.
    QPointer<CopyFileView> self(this);
    auto copying = offMain(pool_, std::move(copy));
    std::optional<std::string> failure;
    try {
        co_await copying;
    } catch (...) {
        // The exception is current only inside this handler, so its text is made here, but showing
        // it waits until the sheet is known to exist.
        failure = describeFailure(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        setErrorMessage(std::move(failure));
    } else {
        succeeded();
    }
    // Comes after the message or the refresh, so the buttons return only once the outcome is in
    // place.
    setBusy(false);
}

void CopyFileView::setBusy(bool busy) {
    isBusy_ = busy;
    sync();
}

void CopyFileView::setErrorMessage(std::optional<std::string> message) {
    errorMessage_ = std::move(message);
    sync();
}

// Works everything out anew from the selections, isBusy_ and errorMessage_, so it may run after a
// change to any of them. When idle without an error, the whole status line is hidden, its divider
// included.
void CopyFileView::sync() {
    copyToLocalButton_->setEnabled(containerFiles_->selectedEntry().has_value() && !isBusy_);
    copyToContainerButton_->setEnabled(localFiles_->selectedURL().has_value() && !isBusy_);
    copying_->setVisible(isBusy_);
    error_->setMessage(errorMessage_);
    statusLine_->setVisible(isBusy_ || errorMessage_.has_value());
}

// At a width of 1100 the grip's left edge lies at 1100 - side - 4, which leaves 4 pixels free at
// the right; the height works likewise. raise() keeps it above the panes that fill the sheet.
void CopyFileView::resizeEvent(QResizeEvent* event) {
    Sheet::resizeEvent(event);
    grip_->move(width() - WindowResizeGrip::side - gripMargin, height() - WindowResizeGrip::side - gripMargin);
    grip_->raise();
}

} // namespace pallinor
