// BuildTitleBlock: the title block of the build log viewer and the build history panel: the image's name in
// the headline font over the runtime's name and a suffix in the caption font ("Docker build logs",
// "Container build history"). Main thread only.
//   auto* title = new BuildTitleBlock("buildHistory", " build history", this);
//   title->showImage("web", ObjectCreatorCommand::docker);
#pragma once

#include "app/model/ObjectCreatorCommand.h"

#include <QString>
#include <QWidget>

#include <string>

class QLabel;

namespace pallinor {

class BuildTitleBlock : public QWidget {
    Q_OBJECT

public:
    // The labels are "<identifierPrefix>.title" and "<identifierPrefix>.subtitle".
    BuildTitleBlock(const QString& identifierPrefix, QString suffix, QWidget* parent);

    void showImage(const std::string& imageName, ObjectCreatorCommand runtime);

    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }

private:
    QString suffix_;
    QLabel* title_;
    QLabel* subtitle_;
};

} // namespace pallinor
