// HostFileText: the text handling of the host's configuration files that other programs write too (the resolver
// files, the packet filter's configuration and anchors): a file read whole as UTF-8, and its lines cut at every
// line feed with empty lines kept, so that joining them again with line feeds gives the same text back.
// readUtf8File throws std::filesystem::filesystem_error (the system's error, or EILSEQ for text that is no UTF-8).
//   std::vector<std::string> lines = splitLines(readUtf8File(path));
//   replaceFile(path, joinLines(lines), FileMode::keepExisting(0644));
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ContainerAPIClient {

std::string readUtf8File(const std::filesystem::path& path);
// "" gives one empty line; a final line feed gives an empty last line.
std::vector<std::string> splitLines(std::string_view text);
std::string joinLines(const std::vector<std::string>& lines);

} // namespace ContainerAPIClient
