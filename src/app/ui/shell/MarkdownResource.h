// MarkdownResource: finds the application's documents ("help", "about", "acknowledgements") and images
// ("AppIcon.icns") among its resources. Two bundles are looked in, in order: the resources compiled into the
// program (":/"), then the data folder beside the binary (<binary folder>/../share/pallinor/); in each, documents
// in "embedded_docs/" before the root and images in "Resources/" before the root. Every call reads the files anew.
// Never fails: a document that nowhere reads as UTF-8 gives a short fallback text, an image that nowhere decodes
// gives a null image. Main thread only (images go through Qt's image readers).
//   const MarkdownResource help = MarkdownResource::load("help", "Pallinor Help");
//   const QImage icon = MarkdownResource::loadImage("AppIcon.icns");
#pragma once

#include <QImage>
#include <QString>

#include <string>
#include <vector>

namespace pallinor {

struct MarkdownResource {
    std::string title;
    std::string markdown;

    // The bundles of the running program, the compiled-in resources first.
    static std::vector<QString> applicationBundles();

    // `title` is always the fallback title.
    static MarkdownResource load(const std::string& name, const std::string& fallbackTitle,
                                 const std::vector<QString>& bundles = applicationBundles());
    // "AppIcon.icns" is looked for with its extension; a name without one matches any extension.
    static QImage loadImage(const QString& name, const std::vector<QString>& bundles = applicationBundles());
};

} // namespace pallinor
