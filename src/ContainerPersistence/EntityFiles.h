// EntityFiles: the file layout of FilesystemEntityStore, apart from the entity type: <root>/<id>/entity.json.
// Identifiers are checked to be one path component, so no id can reach outside the root. Blocking; throws
// ContainerRuntimeError for a refused id and std::filesystem or std::system_error for the file system.
//   const std::filesystem::path file = EntityFiles::metadataPath(root, "web");   // <root>/web/entity.json
#pragma once

#include "ContainerLog/Logger.h"
#include "app/base/Json.h"

#include <filesystem>
#include <functional>
#include <string>

namespace ContainerPersistence::EntityFiles {

// Throws invalidArgument "entity ID <id> cannot be a path component" for "", ".", ".." or an id with "/".
std::filesystem::path entityPath(const std::filesystem::path& root, const std::string& id);
std::filesystem::path metadataPath(const std::filesystem::path& root, const std::string& id);

// Hands the parsed file of every entry of the root to `take`; a file that cannot be read, parsed or taken
// (take throws) is logged as "failed to load entity, ignoring" and skipped. Throws when the root cannot be listed.
void load(const std::filesystem::path& root, const ContainerLog::Logger& log,
          const std::function<void(const pallinor::Json&)>& take);

// Replaces the file whole: a crash part-way leaves the previous content, never a truncated file.
void write(const std::filesystem::path& file, const pallinor::Json& content);

} // namespace ContainerPersistence::EntityFiles
