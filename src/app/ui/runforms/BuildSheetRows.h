// BuildSheetRows: the rows both build sheets are made of: a flag title (with an optional description beneath),
// and the path row of the Dockerfile or the context folder, whose value only the chooser sets; with where those
// choosers start. Main thread only; the rows become children of the parent.
//   const BuildPathRow row = makeBuildPathRow({.title = "--file", .buttonTitle = "Choose Dockerfile"}, section);
//   showBuildPath(row.value, dockerfilePath, "No Dockerfile selected");
#pragma once

#include "app/state/PathChoicePrompt.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QWidget;

namespace pallinor {

class InlineErrorLabel;

// The flag in the monospaced body font, over its description in the secondary caption when there is one.
QWidget* makeFlagTitle(const char* flag, const char* description, QWidget* parent);

struct BuildPathRowText {
    const char* title;
    const char* description = nullptr;
    const char* buttonTitle = "";
    // Empty: none.
    const char* buttonIdentifier = "";
    // Between the title, the button line and the message; between the button and the value.
    int rowSpacing = 8;
    int lineSpacing = 12;
};

struct BuildPathRow {
    QWidget* row;
    QPushButton* button;
    QLabel* value;
    InlineErrorLabel* error;
};

BuildPathRow makeBuildPathRow(const BuildPathRowText& text, QWidget* parent);
// The path, or the placeholder in the secondary colour while it is empty.
void showBuildPath(QLabel* label, const std::string& path, const char* placeholder);

// The folder of a chosen file: its trimmed path with the last component removed.
std::string folderOfPath(const std::string& path);
// The Dockerfile chooser opens beside the chosen Dockerfile, else in the context, else where it likes.
std::optional<std::string> dockerfileChooserStart(const std::string& dockerfilePath,
                                                  const std::string& contextDirectoryPath);
// The context chooser opens in the chosen context, else beside the Dockerfile, else where it likes.
std::optional<std::string> contextChooserStart(const std::string& dockerfilePath,
                                               const std::string& contextDirectoryPath);

// The build sheets' two choosers, asked through `prompt` with the sheet's own message. The chosen path lands in
// `dockerfile` or `contextDirectory` (a chosen Dockerfile also fills a blank context with its folder), then
// `changed` runs; a cancelled chooser, or a sheet gone meanwhile, leaves everything untouched. The two paths
// belong to `sheet`.
enum class BuildPathChoice { dockerfile, contextDirectory };
QCoro::Task<> chooseBuildPath(BuildPathChoice choice, std::string message, PathChoicePrompt prompt, QWidget* sheet,
                              std::string& dockerfile, std::string& contextDirectory, std::function<void()> changed);

} // namespace pallinor
