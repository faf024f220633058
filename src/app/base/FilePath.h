// FilePath: a file-system path as text, handled lexically: nothing here looks at the file system,
// resolves symbolic links or expands "~". A plain value, thread-safe to copy and read; nothing fails
// except absoluteFilePath when the working directory cannot be read.
//   FilePath("/srv//www/./site/").string();                      // "/srv/www/./site"
//   FilePath("/srv/www/../data").lexicallyNormalized().string(); // "/srv/data"
//   absoluteFilePath("shared/files");                            // "<working directory>/shared/files"
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pallinor {

class FilePath {
public:
    // The empty path: relative, no components.
    FilePath() = default;
    // A run of "/" becomes one, and a trailing "/" goes (the root "/" alone stays).
    explicit FilePath(std::string_view text);

    const std::string& string() const { return text_; }
    bool isAbsolute() const { return !text_.empty() && text_.front() == '/'; }
    // The names between the separators; the root is not one of them.
    std::vector<std::string> components() const;
    // Nothing for the empty path and for the root.
    std::optional<std::string> lastComponent() const;
    // The path without its last component: the parent of "a" is the empty path, the root is its own parent.
    FilePath parent() const;

    // This path followed by the components of other; a root of other does not restart the path.
    FilePath appending(const FilePath& other) const;

    // Drops every ".", lets each ".." remove the component before it and drops a ".." directly under the
    // root. A relative path keeps the ".." it cannot resolve at its start ("../a/../../b" gives "../../b"),
    // as there is nothing known above it to remove.
    FilePath lexicallyNormalized() const;

private:
    static FilePath fromComponents(bool absolute, const std::vector<std::string>& components);

    std::string text_;
};

class FilePathError : public std::exception {
public:
    enum class Case { workingDirectoryUnreadable };

    explicit FilePathError(Case errorCase)
        : case_(errorCase) {}

    Case errorCase() const { return case_; }
    const char* what() const noexcept override;

private:
    Case case_;
};

// The text made absolute against the process's working directory at the moment of the call, then
// normalised lexically. Throws FilePathError when the text is relative and the working directory
// cannot be read (it was removed, or a folder above it is not searchable).
std::string absoluteFilePath(std::string_view text);

} // namespace pallinor
