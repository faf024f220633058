/*
 * Keeps one child in a stacked layout that matches the state's route. A change in one of the
 * observed fields calls sync, which compares the new route with shown_ and, if they differ,
 * deletes the old child and has makeContent build the next. makeContent also sets buildHistory_
 * and runForm_, which point into that child and live no longer than it does.
 */
#include "app/ui/images/ImageDetailView.h"

#include "app/ui/dockerrun/DockerRunView.h"
#include "app/ui/images/BuildHistoryView.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/Divider.h"
#include "app/ui/kit/EmptyStateView.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/runforms/ContainerRunView.h"

#include <QStackedLayout>
#include <QVBoxLayout>

namespace pallinor {
namespace {

// The build history's frame in the combined route: it asks for its ideal height and gives way down to its minimum
// when the column is short; the form below takes the rest.
class IdealHeightFrame final : public QWidget {
public:
    IdealHeightFrame(int idealHeight, QWidget* parent)
        : QWidget(parent)
        , idealHeight_(idealHeight) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    // Only the height is replaced; the width still comes from the layout inside the frame.
    QSize sizeHint() const override { return {QWidget::sizeHint().width(), idealHeight_}; }

private:
    int idealHeight_;
};

} // namespace

ImageDetailView::ImageDetailView(AppState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , stack_(new QStackedLayout(this)) {
    setAccessibilityIdentifier(this, "images.detail");
    // These fields can change without changing the route; sync then finds the route equal to
    // shown_ and keeps the child.
    observeState(state, this,
                 {AppStateField::selectedBuildHistoryID, AppStateField::buildHistories,
                  AppStateField::showImageRunPanel, AppStateField::selectedImageIDs, AppStateField::images,
                  AppStateField::dockerImages},
                 [this] { sync(); });
    sync();
}

void ImageDetailView::sync() {
    // A child that comes into view may start loads that change the route at once; the new route is shown once the
    // child is in place, never by deleting it in the middle of its own show.
    if (syncing_) {
        syncAgain_ = true;
        return;
    }
    syncing_ = true;
    do {
        syncAgain_ = false;
        const ImageDetailRoute route = state_.imageDetailRoute();
        // In a do-while loop, continue jumps to the condition, so an unchanged route ends the loop
        // unless another sync was asked for meanwhile.
        if (content_ && route == shown_) {
            continue;
        }
        shown_ = route;
        // Both pointers may point into the old child, so they are cleared before it is deleted;
        // makeContent sets those the new route has.
        buildHistory_ = nullptr;
        runForm_ = nullptr;
        // Deleting a widget also takes it out of its layout, so the stack holds one child at a
        // time. On the first pass content_ is null and the delete does nothing.
        delete content_;
        content_ = makeContent(route);
        stack_->addWidget(content_);
        stack_->setCurrentWidget(content_);
    } while (syncAgain_);
    syncing_ = false;
}

// Builds the child for a route. The single-part routes return from inside the switch; the combined
// one breaks out of it and builds its column below.
QWidget* ImageDetailView::makeContent(const ImageDetailRoute& route) {
    switch (route.kind) {
    case ImageDetailRoute::Kind::nothingSelected:
        return new EmptyStateView("No Image Selected", "photo.stack", "Select an image, then choose Run Container.",
                                  this);
    case ImageDetailRoute::Kind::buildHistory:
        buildHistory_ = makeBuildHistory(this);
        return buildHistory_;
    case ImageDetailRoute::Kind::runForm:
        // A route that carries no runtime gets the container form.
        runForm_ = makeRunForm(route.runtime.value_or(ObjectCreatorCommand::container), this);
        return runForm_;
    case ImageDetailRoute::Kind::buildHistoryAboveRunForm:
        break;
    }
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* frame = new IdealHeightFrame(buildHistoryIdealHeight, column);
    frame->setMinimumHeight(buildHistoryMinimumHeight);
    frame->setMaximumHeight(buildHistoryMaximumHeight);
    buildHistory_ = makeBuildHistory(frame);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(buildHistory_);
    runForm_ = makeRunForm(route.runtime.value_or(ObjectCreatorCommand::container), column);
    runForm_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    layout->addWidget(frame);
    layout->addWidget(new Divider(column));
    // The frame above has stretch 0 and this form stretch 1, so spare height goes to the form:
    // growing the column makes the form taller and leaves the history near its ideal height.
    layout->addWidget(runForm_, 1);
    return column;
}

QWidget* ImageDetailView::makeRunForm(ObjectCreatorCommand runtime, QWidget* parent) const {
    if (runtime == ObjectCreatorCommand::docker) {
        return new DockerRunView(state_, parent);
    }
    return new ContainerRunView(state_, parent);
}

QWidget* ImageDetailView::makeBuildHistory(QWidget* parent) const {
    return new BuildHistoryView(state_, parent);
}

} // namespace pallinor
