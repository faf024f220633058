/*
 * Leaves the work to the two-argument form and falls back only when that gives nothing. The
 * default is normalised but not joined to the base, so a relative default stays relative.
 */
#include "ContainerPlugin/PathResolution.h"

namespace ContainerPlugin {

using pallinor::FilePath;

FilePath resolve(const FilePath& base, const std::optional<std::string>& text, const FilePath& defaultPath) {
    return resolve(base, text).value_or(defaultPath.lexicallyNormalized());
}

std::optional<FilePath> resolve(const FilePath& base, const std::optional<std::string>& text) {
    if (!text || text->empty()) {
        return std::nullopt;
    }
    const FilePath given(*text);
    return (given.isAbsolute() ? given : base.appending(given)).lexicallyNormalized();
}

} // namespace ContainerPlugin
