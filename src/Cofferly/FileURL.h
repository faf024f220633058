// FileURL: the one reader and writer of file URLs ("file:///run/a%20b.sock"). Reading takes scheme "file" (the
// caller decides whether a text is a URL at all), an empty or "localhost" host, and decodes percent-escapes;
// writing escapes every byte outside the URL path's unreserved set. Pure functions.
//   filePathFromURL("file://localhost/tmp/a%20b.sock");   // "/tmp/a b.sock"
//   fileURL("/data/c1/kernel.bin");                         // "file:///data/c1/kernel.bin"
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace Cofferly {

class FileURLError : public std::exception {
public:
    enum class Case { malformed, foreignHost };

    explicit FileURLError(Case errorCase)
        : case_(errorCase) {}

    Case errorCase() const { return case_; }
    const char* what() const noexcept override;

private:
    Case case_;
};

// The URL's path with its escapes decoded; throws FileURLError when the text is no file URL or names a host
// other than "" and "localhost".
std::string filePathFromURL(std::string_view url);

std::string fileURL(std::string_view path);

// A location given as a file URL or as a plain path, as a path.
std::string filePathFromLocation(std::string_view location);

} // namespace Cofferly
