/*
 * Checks the paths and values typed into the build sheets and turns the raw inputs into
 * DockerBuildOptions. The path checks trim their text, sort what stat finds into missing, file or
 * directory, and choose a message from that; the Dockerfile check starts with the plain file check
 * and then compares path components with the context folder. In each check an empty result means
 * the value passes. The checks hand back messages, not tidied text, so makeOptions trims
 * everything again for itself.
 */
#include "app/ui/runforms/model/BuildValidation.h"

#include "app/base/FilePath.h"
#include "app/base/UnicodeText.h"

#include <sys/stat.h>

#include <algorithm>

namespace pallinor {

namespace {

enum class PathKind { missing, file, directory };

// stat follows links; a broken link or a folder above that cannot be searched reads as missing.
PathKind pathKind(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return PathKind::missing;
    }
    // Whatever exists and is not a directory counts as a file, so a device node or a socket does
    // too.
    return S_ISDIR(status.st_mode) ? PathKind::directory : PathKind::file;
}

ValidationMessage message(const char* text) {
    return std::string(text);
}

// A FilePathError ends here as an empty result, so the caller can answer with a message and
// nothing is thrown out of the check.
std::optional<std::vector<std::string>> normalizedComponents(const std::string& path) {
    try {
        return FilePath(absoluteFilePath(path)).lexicallyNormalized().components();
    } catch (const FilePathError&) {
        return std::nullopt;
    }
}

} // namespace

namespace ContainerBuildValidation {

ValidationMessage validateFilePath(std::string_view path) {
    const std::string trimmed = trimmingWhitespaceAndNewlines(path);
    if (trimmed.empty()) {
        return message("Select a Dockerfile.");
    }
    // The switch names each kind and has no default, so a compiler can warn when a kind is added
    // and not handled.
    switch (pathKind(trimmed)) {
    case PathKind::missing:
        return message("Selected Dockerfile does not exist.");
    case PathKind::directory:
        return message("Select a file, not a directory.");
    case PathKind::file:
        break;
    }
    return std::nullopt;
}

ValidationMessage validateDirectoryPath(std::string_view path) {
    const std::string trimmed = trimmingWhitespaceAndNewlines(path);
    if (trimmed.empty()) {
        return message("Select a context directory.");
    }
    switch (pathKind(trimmed)) {
    case PathKind::missing:
        return message("Selected context directory does not exist.");
    case PathKind::file:
        return message("Select a directory, not a file.");
    case PathKind::directory:
        break;
    }
    return std::nullopt;
}

ValidationMessages validateOptionalList(const std::vector<std::string>& values, ValueValidator validator) {
    // All slots start empty, so a skipped blank keeps its place: {"", "a b"} leaves slot 0 empty
    // and puts the validator's answer in slot 1. The validator must not be null once an entry is
    // not blank.
    ValidationMessages messages(values.size());
    for (std::size_t index = 0; index < values.size(); ++index) {
        const std::string trimmed = trimmingWhitespaceAndNewlines(values[index]);
        if (!trimmed.empty()) {
            messages[index] = validator(trimmed);
        }
    }
    return messages;
}

std::vector<std::string> normalizedValues(const std::vector<std::string>& values) {
    std::vector<std::string> result;
    for (const std::string& value : values) {
        std::string trimmed = trimmingWhitespaceAndNewlines(value);
        // Dropping blanks moves later entries forward, so an index into this result does not match
        // one into the messages of validateOptionalList.
        if (!trimmed.empty()) {
            result.push_back(std::move(trimmed));
        }
    }
    return result;
}

} // namespace ContainerBuildValidation

namespace DockerBuildValidation {

ValidationMessage validateDockerfilePath(std::string_view dockerfilePath, std::string_view contextDirectoryPath) {
    // A missing file or a directory is reported before the question of where it lies, so the user
    // sees the more basic problem first.
    if (ValidationMessage fileMessage = ContainerBuildValidation::validateFilePath(dockerfilePath)) {
        return fileMessage;
    }
    const std::string context = trimmingWhitespaceAndNewlines(contextDirectoryPath);
    // Without a context there is nothing to compare with; the blank context itself is reported by
    // validateDirectoryPath.
    if (context.empty()) {
        return std::nullopt;
    }
    // Normalising removes ".." before the comparison: with the context "/src/app", the path
    // "/src/app/../Dockerfile" becomes "/src/Dockerfile" and is outside.
    const auto file = normalizedComponents(trimmingWhitespaceAndNewlines(dockerfilePath));
    const auto folder = normalizedComponents(context);
    // The sizes are compared first because this form of std::equal reads as many components of the
    // file as the folder has, and would run past the end of a shorter path. Whole components keep
    // "/src/application/Dockerfile" out of "/src/app", where a plain text prefix would match.
    const bool inside =
        file && folder && folder->size() <= file->size() && std::equal(folder->begin(), folder->end(), file->begin());
    if (inside) {
        return std::nullopt;
    }
    return message("Dockerfile must be inside the selected context directory.");
}

ValidationMessage validateDirectoryPath(std::string_view path) {
    return ContainerBuildValidation::validateDirectoryPath(path);
}

ValidationMessage validateNoWhitespace(std::string_view value) {
    // Decoded first, because the test takes whole characters and a single byte may be only part of
    // one.
    const std::u32string points = codePoints(value);
    if (std::any_of(points.begin(), points.end(), isWhitespaceOrNewline)) {
        return message("Value cannot contain whitespace.");
    }
    return std::nullopt;
}

std::optional<std::string> optionalValue(std::string_view value) {
    // Not const, so that the return below can move the text into the optional.
    std::string trimmed = trimmingWhitespaceAndNewlines(value);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return trimmed;
}

DockerBuildOptions makeOptions(const BuildInputs& inputs) {
    using ContainerBuildValidation::normalizedValues;
    // Designated initialisers must follow the order in which DockerBuildOptions declares its
    // fields. A field left out would take its default without an error, so a new input needs its
    // line here as well as in BuildInputs.
    return DockerBuildOptions{
        .contextDirectoryPath = trimmingWhitespaceAndNewlines(inputs.contextDirectoryPath),
        .dockerfilePath = trimmingWhitespaceAndNewlines(inputs.dockerfilePath),
        .tags = normalizedValues(inputs.tags),
        .buildArgs = normalizedValues(inputs.buildArgs),
        .labels = normalizedValues(inputs.labels),
        .platforms = normalizedValues(inputs.platforms),
        .cacheFrom = normalizedValues(inputs.cacheFrom),
        .outputs = normalizedValues(inputs.outputs),
        .extraHosts = normalizedValues(inputs.extraHosts),
        .target = optionalValue(inputs.target),
        .networkMode = optionalValue(inputs.networkMode),
        .shmSize = optionalValue(inputs.shmSize),
        .noCache = inputs.noCache,
        .pull = inputs.pull,
        .quiet = inputs.quiet,
        .removeIntermediateContainers = inputs.removeIntermediateContainers,
        .forceRemoveIntermediateContainers = inputs.forceRemoveIntermediateContainers,
    };
}

} // namespace DockerBuildValidation

} // namespace pallinor
