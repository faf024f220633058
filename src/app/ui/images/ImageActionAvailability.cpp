/*
 * Reduces a selection or a context menu's rows to one optional image and a few flags, which a
 * single function turns into the allowed actions. Keeping the rules in that function makes the
 * button row and the menu agree.
 */
#include "app/ui/images/ImageActionAvailability.h"

#include "app/model/ImageBuildLogs.h"
#include "app/state/AppState.h"

namespace pallinor {

ImageActionAvailability imageActionAvailability(const std::optional<ImageRow>& runTarget, bool oneRow, bool anyTarget,
                                                bool batchRunning, const ImageBuildLogs& logs) {
    // Tested first, so the dereferences below are reached only with an image and a runtime, and
    // the saved logs are looked up only when the other conditions hold.
    const bool runnable = runTarget && runTarget->creatorCommand;
    return ImageActionAvailability{
        .runContainer = runnable,
        .viewLogs = runnable && oneRow && logs.hasSavedLogs(runTarget->id, *runTarget->creatorCommand),
        .tag = oneRow && !batchRunning,
        .remove = anyTarget && !batchRunning,
    };
}

ImageActionAvailability imageSelectionActions(const AppState& state, const ImageBuildLogs& logs) {
    const std::size_t selectedRows = state.selectedImages().size();
    return imageActionAvailability(state.selectedImage(), selectedRows == 1, selectedRows > 0,
                                   state.isBatchActionRunning(), logs);
}

ImageActionAvailability imageMenuActions(const std::vector<ImageRow>& tableRows, const IdentifierSet& ids,
                                         bool batchRunning, const ImageBuildLogs& logs) {
    std::optional<ImageRow> single;
    std::size_t matched = 0;
    for (const ImageRow& row : tableRows) {
        if (ids.contains(row.id) && ++matched == 1) {
            single = row;
        }
    }
    // With two matches `single` still holds the first row; clearing it leaves Delete as the only
    // action that can be offered.
    if (matched != 1) {
        single.reset();
    }
    // Delete goes by the ids rather than the matched rows, so it does not depend on the rows being
    // listed.
    return imageActionAvailability(single, single.has_value(), !ids.empty(), batchRunning, logs);
}

} // namespace pallinor
