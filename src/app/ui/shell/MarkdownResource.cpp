/*
 * Turns a document or image name into loaded content by trying candidate paths in a fixed order
 * and taking the first usable one. Both loaders go through a whole bundle, its named folder and
 * then its root, before the next, so a file at the root of an earlier bundle wins over one in the
 * named folder of a later bundle. A candidate that cannot be read or decoded counts as absent and
 * the search goes on.
 */
#include "app/ui/shell/MarkdownResource.h"

#include "app/base/Utf8.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>

#include <optional>

// Resources of a static library are registered by hand; the name is that of the .qrc file.
static void registerDocumentResources() {
    // Q_INIT_RESOURCE declares a function that must be found in the global namespace, so this
    // stays outside pallinor. The static initialiser runs it once, however often the loaders ask.
    static const bool registered = [] {
        Q_INIT_RESOURCE(documents);
        return true;
    }();
    static_cast<void>(registered);
}

namespace pallinor {

namespace {

QString joined(const QString& bundle, const QString& folder, const QString& file) {
    QString path = bundle;
    if (!path.endsWith(u'/')) {
        path += u'/';
    }
    // ":/", "embedded_docs" and "help.md" give ":/embedded_docs/help.md". An empty file name
    // leaves the folder with a closing slash, the form loadImage lists.
    return folder.isEmpty() ? path + file : path + folder + u'/' + file;
}

std::optional<std::string> readUtf8(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    std::string text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (!isValidUtf8(text)) {
        return std::nullopt;
    }
    return text;
}

// The files of the folder whose name is `base` with any extension, in name order.
QStringList withAnyExtension(const QString& folder, const QString& base) {
    QStringList files;
    for (const QString& entry : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        const qsizetype stop = entry.lastIndexOf(u'.');
        // The last dot splits the name: "AppIcon.icns" has it at 7, which leaves "AppIcon". A name
        // without a dot (-1) or with only a leading one (0) has no base to compare.
        if (stop > 0 && entry.left(stop) == base) {
            files.append(QDir(folder).filePath(entry));
        }
    }
    return files;
}

} // namespace

std::vector<QString> MarkdownResource::applicationBundles() {
    registerDocumentResources();
    return {QStringLiteral(":/"),
            QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/pallinor"))};
}

MarkdownResource MarkdownResource::load(const std::string& name, const std::string& fallbackTitle,
                                        const std::vector<QString>& bundles) {
    registerDocumentResources();
    const QString file = QString::fromStdString(name) + QStringLiteral(".md");
    for (const QString& bundle : bundles) {
        for (const QString& folder : {QStringLiteral("embedded_docs"), QString()}) {
            if (std::optional<std::string> text = readUtf8(joined(bundle, folder, file))) {
                return {fallbackTitle, std::move(*text)};
            }
        }
    }
    return {fallbackTitle, "# " + fallbackTitle + "\n\nThe bundled document could not be loaded."};
}

QImage MarkdownResource::loadImage(const QString& name, const std::vector<QString>& bundles) {
    registerDocumentResources();
    const qsizetype stop = name.lastIndexOf(u'.');
    for (const QString& bundle : bundles) {
        for (const QString& folder : {QStringLiteral("Resources"), QString()}) {
            const QStringList candidates = stop < 0 ? withAnyExtension(joined(bundle, folder, QString()), name)
                                                    : QStringList{joined(bundle, folder, name)};
            for (const QString& candidate : candidates) {
                QImageReader reader(candidate);
                // The bytes decide the format, so an image whose extension names another format
                // can still be decoded.
                reader.setDecideFormatFromContent(true);
                const QImage image = reader.read();
                if (!image.isNull()) {
                    return image;
                }
            }
        }
    }
    return {};
}

} // namespace pallinor
