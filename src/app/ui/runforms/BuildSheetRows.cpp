/*
 * Builds the rows for choosing a Dockerfile and a context folder, and runs the choosers behind
 * them. The row functions only create and fill widgets; the paths themselves stay with the sheet.
 * chooseBuildPath() is a coroutine that picks a start folder from the two current paths, waits for
 * the answer, writes it into the sheet's strings and then calls back so that the sheet can show
 * them. Blank means empty after trimming whitespace and newlines.
 */
#include "app/ui/runforms/BuildSheetRows.h"

#include "app/base/UnicodeText.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

namespace pallinor {

namespace {

void setTextColor(QLabel* label, const QColor& color) {
    // Changes a copy of the label's own palette, so its other colour roles are kept.
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, color);
    label->setPalette(colors);
}

bool isBlank(const std::string& text) {
    return trimmingWhitespaceAndNewlines(text).empty();
}

} // namespace

QWidget* makeFlagTitle(const char* flag, const char* description, QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* flagLabel = new QLabel(QString::fromUtf8(flag), block);
    flagLabel->setTextFormat(Qt::PlainText);
    applyTextStyle(flagLabel, TextStyle::body, {.monospaced = true});
    layout->addWidget(flagLabel);
    // The description may be null, and then the block holds the flag alone; `flag` itself is read
    // without a check.
    if (description) {
        auto* descriptionLabel = new QLabel(QString::fromUtf8(description), block);
        descriptionLabel->setTextFormat(Qt::PlainText);
        applyTextStyle(descriptionLabel, TextStyle::caption);
        setTextColor(descriptionLabel, secondaryTextColor(descriptionLabel));
        layout->addWidget(descriptionLabel);
    }
    return block;
}

BuildPathRow makeBuildPathRow(const BuildPathRowText& text, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(text.rowSpacing);
    layout->addWidget(makeFlagTitle(text.title, text.description, row));
    auto* line = new QHBoxLayout;
    line->setSpacing(text.lineSpacing);
    auto* button = new QPushButton(QString::fromUtf8(text.buttonTitle), row);
    setSymbol(button, "folder");
    // Reads the first character, so the pointer must not be null: an empty string is how a caller
    // asks for no identifier.
    if (*text.buttonIdentifier) {
        setAccessibilityIdentifier(button, text.buttonIdentifier);
    }
    // Push buttons in a dialog are auto-default and would take Enter when focused; turning that
    // off leaves the key to the sheet's default button.
    button->setAutoDefault(false);
    auto* value = new QLabel(row);
    value->setTextFormat(Qt::PlainText);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    value->setWordWrap(true);
    applyTextStyle(value, TextStyle::caption);
    line->addWidget(button, 0, Qt::AlignTop);
    line->addWidget(value, 1, Qt::AlignTop);
    layout->addLayout(line);
    auto* error = new InlineErrorLabel(row);
    layout->addWidget(error);
    return {row, button, value, error};
}

void showBuildPath(QLabel* label, const std::string& path, const char* placeholder) {
    // The test is for an empty path, not a blank one: a path of spaces is shown as it is.
    label->setText(path.empty() ? QString::fromUtf8(placeholder) : QString::fromStdString(path));
    // The normal colour comes from the parent, because the label's own palette may still hold the
    // secondary colour from when it showed the placeholder. The label therefore needs a parent.
    setTextColor(label, path.empty() ? secondaryTextColor(label)
                                     : label->parentWidget()->palette().color(QPalette::WindowText));
}

std::string folderOfPath(const std::string& path) {
    // "/work/app/Dockerfile" gives "/work/app"; a bare "Dockerfile" has no folder part and gives
    // an empty string.
    return std::filesystem::path(trimmingWhitespaceAndNewlines(path)).parent_path().string();
}

std::optional<std::string> dockerfileChooserStart(const std::string& dockerfilePath,
                                                  const std::string& contextDirectoryPath) {
    if (!isBlank(dockerfilePath)) {
        return folderOfPath(dockerfilePath);
    }
    if (!isBlank(contextDirectoryPath)) {
        // Returned as stored, without trimming; only the test for blank trims.
        return contextDirectoryPath;
    }
    return std::nullopt;
}

// The same two sources as dockerfileChooserStart() in the opposite order, so each chooser prefers
// its own earlier choice.
std::optional<std::string> contextChooserStart(const std::string& dockerfilePath,
                                               const std::string& contextDirectoryPath) {
    if (!isBlank(contextDirectoryPath)) {
        return contextDirectoryPath;
    }
    if (!isBlank(dockerfilePath)) {
        return folderOfPath(dockerfilePath);
    }
    return std::nullopt;
}

// The message, prompt and callback are taken by value, so they live in the coroutine's frame while
// it is suspended. The two paths are references into the sheet and may be touched after the wait
// only if the sheet still exists.
QCoro::Task<> chooseBuildPath(BuildPathChoice choice, std::string message, PathChoicePrompt prompt, QWidget* sheet,
                              std::string& dockerfile, std::string& contextDirectory, std::function<void()> changed) {
    const bool forDockerfile = choice == BuildPathChoice::dockerfile;
    PathChoiceRequest request{forDockerfile ? "Select Dockerfile" : "Select Build Context Directory",
                              std::move(message),
                              forDockerfile ? PathChoiceRequest::Kind::file : PathChoiceRequest::Kind::folder};
    request.canCreateFolders = !forDockerfile;
    request.startFolder = forDockerfile ? dockerfileChooserStart(dockerfile, contextDirectory)
                                        : contextChooserStart(dockerfile, contextDirectory);
    // Becomes null when the sheet is deleted, which can happen while the chooser is open.
    QPointer<QWidget> alive(sheet);
    auto asking = awaitPathChoice(std::move(prompt), std::move(request));
    const std::optional<std::string> chosen = co_await asking;
    // This check must come before any use of the path references or `changed`, which may reach
    // into the sheet.
    if (!alive || !chosen) {
        co_return;
    }
    if (!forDockerfile) {
        contextDirectory = *chosen;
    } else {
        dockerfile = *chosen;
        // With a blank context, choosing "/work/app/Dockerfile" sets it to "/work/app"; a context
        // that was already set is kept.
        if (trimmingWhitespaceAndNewlines(contextDirectory).empty()) {
            contextDirectory = folderOfPath(*chosen);
        }
    }
    // Called after both paths are final, so the sheet never validates a new Dockerfile against a
    // context about to be filled.
    changed();
}

} // namespace pallinor
