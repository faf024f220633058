/*
 * Maps entity ids to their files and reads and writes those files as JSON, knowing nothing of the
 * entity type. The store supplies that through the take callback when loading and through
 * ready-made JSON when writing.
 */
#include "ContainerPersistence/EntityFiles.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "app/base/AtomicFile.h"

#include <fstream>
#include <iterator>

namespace ContainerPersistence::EntityFiles {

namespace fs = std::filesystem;
using Cofferly::ContainerRuntimeError;

// Joining a path with an id such as "/etc" would discard the root, and ".." would climb out of it,
// so both are refused before the join.
fs::path entityPath(const fs::path& root, const std::string& id) {
    if (id.empty() || id == "." || id == ".." || id.find('/') != std::string::npos) {
        throw ContainerRuntimeError(ContainerRuntimeError::Code::invalidArgument,
                                    "entity ID " + id + " cannot be a path component");
    }
    return root / id;
}

fs::path metadataPath(const fs::path& root, const std::string& id) {
    return entityPath(root, id) / "entity.json";
}

void load(const fs::path& root, const ContainerLog::Logger& log,
          const std::function<void(const pallinor::Json&)>& take) {
    // The iterator is created outside the try, so an unlistable root throws to the caller, whereas
    // a bad entry costs just itself. A stray plain file in the root has no entity.json beneath it
    // and is logged and skipped too.
    for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
        const fs::path file = entry.path() / "entity.json";
        try {
            std::ifstream stream(file, std::ios::binary);
            if (!stream) {
                throw std::runtime_error("unreadable");
            }
            const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
            take(pallinor::parseJson(text));
        } catch (const std::exception&) {
            log.log(ContainerLog::LogLevel::warning, "failed to load entity, ignoring", {{"path", file.string()}});
        }
    }
}

void write(const fs::path& file, const pallinor::Json& content) {
    // The mode of a file written with default attributes; entity records are not secrets.
    pallinor::writeFileAtomically(file, pallinor::dumpJson(content),
                                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                      fs::perms::others_read);
}

} // namespace ContainerPersistence::EntityFiles
