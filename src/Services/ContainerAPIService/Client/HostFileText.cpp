/*
 * Reads a configuration file as checked UTF-8 and converts between its text and its lines.
 * Splitting and joining are exact inverses for text, so a file can be edited by line without
 * disturbing the rest.
 */
#include "Services/ContainerAPIService/Client/HostFileText.h"

#include "ContainerResource/Common/BundleFiles.h"
#include "app/base/Utf8.h"

#include <cerrno>
#include <system_error>

namespace ContainerAPIClient {

std::string readUtf8File(const std::filesystem::path& path) {
    std::string text = ContainerResource::readBundleFile(path);
    // Reported as a filesystem_error, so callers handle bad encoding and failed reads in one
    // catch.
    if (!pallinor::isValidUtf8(text)) {
        throw std::filesystem::filesystem_error("not UTF-8 text", path,
                                                std::error_code(EILSEQ, std::generic_category()));
    }
    return text;
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        // "a\nb\n" gives "a", "b" and "": the last start equals the text's size, which substr
        // still accepts.
        const std::size_t end = text.find('\n', start);
        lines.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) {
            return lines;
        }
        start = end + 1;
    }
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        // The line feed goes between lines only; a final one comes from an empty last line.
        if (index > 0) {
            text += '\n';
        }
        text += lines[index];
    }
    return text;
}

} // namespace ContainerAPIClient
