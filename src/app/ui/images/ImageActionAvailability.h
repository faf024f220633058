// ImageActionAvailability: which of the Images page's image actions may be chosen, the same rules for the action
// row (over the selection) and for a row's context menu (over the rows it was opened on). Run Container needs one
// listed image that a runtime claims; View Logs also needs one row and saved build logs of that image; Tag needs
// one row; Delete needs something to delete; Tag and Delete also wait while a long action runs. Pure apart from
// the store's look at the disk; main thread.
//   const ImageActionAvailability actions = imageSelectionActions(state, state.imageBuildLogs());
//   tagButton->setEnabled(actions.tag);
#pragma once

#include "app/model/ImageRow.h"
#include "app/state/AppStateFieldTypes.h"

#include <optional>
#include <vector>

namespace pallinor {

class AppState;
class ImageBuildLogs;

struct ImageActionAvailability {
    bool runContainer = false;
    bool viewLogs = false;
    bool tag = false;
    bool remove = false;

    bool operator==(const ImageActionAvailability&) const = default;
};

// `runTarget`: the one image Run Container and View Logs act on; `oneRow`: exactly one row is concerned;
// `anyTarget`: something is concerned.
ImageActionAvailability imageActionAvailability(const std::optional<ImageRow>& runTarget, bool oneRow, bool anyTarget,
                                                bool batchRunning, const ImageBuildLogs& logs);

// The action row's rules, over AppState's selection.
ImageActionAvailability imageSelectionActions(const AppState& state, const ImageBuildLogs& logs);

// The context menu's rules, over the table's rows (in its order) and the ids the menu applies to.
ImageActionAvailability imageMenuActions(const std::vector<ImageRow>& tableRows, const IdentifierSet& ids,
                                         bool batchRunning, const ImageBuildLogs& logs);

} // namespace pallinor
