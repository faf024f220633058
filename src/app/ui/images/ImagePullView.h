// ImagePullView: the pull sheet of either runtime: its title, a field "Image" for the reference and a preview line
// of the command with the trimmed reference; the pull button (`actionTitle`) is enabled once the trimmed reference
// is not empty and no long action runs. The field stays editable while a pull runs. Main thread only.
//   new ImagePullView(state, "Docker Pull", "docker pull", "docker pull",
//                     [&state](std::string reference) { return state.pullDockerImage(std::move(reference)); }, page);
#pragma once

#include "app/ui/images/ImageReferenceSheet.h"

class QLabel;

namespace pallinor {

class ElidingLabel;

class ImagePullView final : public ImageReferenceSheet {
    Q_OBJECT

public:
    ImagePullView(AppState& state, const QString& title, const QString& commandPreview, const QString& actionTitle,
                  Operation pull, QWidget* parent);

    QLabel* titleLabel() const { return title_; }
    ElidingLabel* previewLabel() const { return preview_; }
    bool canPull() const;

protected:
    bool canAct() const override;
    void sync() override;

private:
    QString commandPreview_;
    QLabel* title_;
    ElidingLabel* preview_;
};

} // namespace pallinor
