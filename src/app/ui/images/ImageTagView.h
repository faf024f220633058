// ImageTagView: the tag sheet: "Tag Image", the source reference (the selected image's name, "-" when there is
// none, following the selection while open) and a field for the new reference, disabled while a long action runs.
// Tag is enabled when no long action runs, the source is not empty and the trimmed target is not empty. Main
// thread only.
//   new ImageTagView(state, [&state](std::string target) { return state.tagSelectedImage(std::move(target)); },
//                    page);
#pragma once

#include "app/ui/images/ImageReferenceSheet.h"

namespace pallinor {

class ElidingLabel;

class ImageTagView final : public ImageReferenceSheet {
    Q_OBJECT

public:
    static constexpr const char* targetPlaceholder = "registry.example.com/team/app:latest";

    ImageTagView(AppState& state, Operation tag, QWidget* parent);

    // The selected image's name, or "" when none is selected.
    std::string sourceReference() const;
    ElidingLabel* sourceLabel() const { return source_; }
    bool canTag() const;

protected:
    bool canAct() const override;
    void sync() override;

private:
    ElidingLabel* source_;
};

} // namespace pallinor
