/*
 * Puts the sections in a scroll area that takes all the spare height, with the hint and the Run
 * button in a bar below it, outside the scrolled part, so that both stay in view however long the
 * sections grow.
 */
#include "app/ui/runforms/RunFormFrame.h"

#include "app/ui/runforms/SavedEnvironmentLine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pallinor {

namespace {

constexpr int frameStackSpacing = 16;

} // namespace

void layOutRunForm(QWidget& form, QWidget* sections, QLabel* hint, QPushButton* run,
                   Qt::ScrollBarPolicy verticalScrollBar) {
    auto* layout = new QVBoxLayout(&form);
    layout->setSpacing(frameStackSpacing);
    auto* scroll = new QScrollArea(&form);
    // Lets the sections follow the width of the view; with the horizontal bar off, whatever is
    // wider could not be scrolled to.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(verticalScrollBar);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(sections);
    layout->addWidget(scroll, 1);
    auto* bar = new QHBoxLayout;
    makeSecondaryCaption(hint);
    bar->addWidget(hint, 0, Qt::AlignVCenter);
    bar->addStretch(1);
    bar->addWidget(run, 0, Qt::AlignVCenter);
    layout->addLayout(bar);
}

} // namespace pallinor
