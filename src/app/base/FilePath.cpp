/*
 * Keeps a path as one string in which no two separators touch and none trails except in the root.
 * The constructor sets up that form, and the other methods rely on it when they split at "/".
 * Appending and normalising split a path into names, work on the list and join it again through
 * fromComponents. absoluteFilePath puts the working directory in front of a relative path before
 * normalising.
 */
#include "app/base/FilePath.h"

#include <cerrno>
#include <utility>

#include <unistd.h>

namespace pallinor {

FilePath::FilePath(std::string_view text) {
    text_.reserve(text.size());
    for (const char c : text) {
        if (c == '/' && !text_.empty() && text_.back() == '/') {
            continue;
        }
        text_.push_back(c);
    }
    if (text_.size() > 1 && text_.back() == '/') {
        text_.pop_back();
    }
}

std::vector<std::string> FilePath::components() const {
    std::vector<std::string> components;
    std::size_t begin = isAbsolute() ? 1 : 0;
    while (begin < text_.size()) {
        std::size_t end = text_.find('/', begin);
        if (end == std::string::npos) {
            end = text_.size();
        }
        components.emplace_back(text_, begin, end - begin);
        begin = end + 1;
    }
    return components;
}

std::optional<std::string> FilePath::lastComponent() const {
    if (text_.empty() || text_ == "/") {
        return std::nullopt;
    }
    // With no separator rfind gives npos, and npos + 1 wraps to 0, so the whole text is the name.
    return text_.substr(text_.rfind('/') + 1);
}

FilePath FilePath::parent() const {
    const std::size_t slash = text_.rfind('/');
    if (slash == std::string::npos) {
        return FilePath();
    }
    // A slash at 0 is the root itself and stays: "/a" gives "/", while "/a/b" gives "/a".
    return FilePath(std::string_view(text_).substr(0, slash == 0 ? 1 : slash));
}

FilePath FilePath::appending(const FilePath& other) const {
    std::vector<std::string> joined = components();
    for (std::string& component : other.components()) {
        joined.push_back(std::move(component));
    }
    return fromComponents(isAbsolute(), joined);
}

FilePath FilePath::lexicallyNormalized() const {
    std::vector<std::string> kept;
    for (std::string& component : components()) {
        if (component == ".") {
            continue;
        }
        if (component == "..") {
            // Only a real name can be cancelled; a kept ".." stands for an unknown folder.
            // "../a/../../b" goes through "..", "../a", ".." and "../.." to "../../b".
            if (!kept.empty() && kept.back() != "..") {
                kept.pop_back();
            } else if (!isAbsolute()) {
                kept.push_back(std::move(component));
            }
            continue;
        }
        kept.push_back(std::move(component));
    }
    return fromComponents(isAbsolute(), kept);
}

// Joins names without cleaning them, so they must be non-empty and free of "/", as components()
// delivers them.
FilePath FilePath::fromComponents(bool absolute, const std::vector<std::string>& components) {
    FilePath path;
    for (const std::string& component : components) {
        if (absolute || !path.text_.empty()) {
            path.text_.push_back('/');
        }
        path.text_.append(component.data(), component.size());
    }
    if (absolute && path.text_.empty()) {
        path.text_.push_back('/');
    }
    return path;
}

const char* FilePathError::what() const noexcept {
    // The one case so far.
    return "The current working directory cannot be read.";
}

namespace {

FilePath workingDirectory() {
    std::string buffer(256, '\0');
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            throw FilePathError(FilePathError::Case::workingDirectoryUnreadable);
        }
        // ERANGE means the buffer is too short for the path, so it doubles until the path fits.
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(buffer.find('\0'));
    return FilePath(buffer);
}

} // namespace

std::string absoluteFilePath(std::string_view text) {
    FilePath path(text);
    if (!path.isAbsolute()) {
        path = workingDirectory().appending(path);
    }
    return path.lexicallyNormalized().string();
}

} // namespace pallinor
