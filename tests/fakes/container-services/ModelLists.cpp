/*
 * Looks up and edits JSON lists inside a model, checks resource names and opens log files for
 * replies. The list helpers return references and pointers into the model itself, so a change made
 * through them changes the model, and they hold only until the list or its model is restructured.
 * The log helper writes a missing file before opening it.
 */
#include "ServiceRoutes.h"

#include "Cofferly/ContainerRuntimeError.h"

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <fstream>

namespace fakeservices {

Json& listIn(Json& model, const char* name) {
    // A missing key is added here as null; the test below then turns it, or a value of another
    // type, into an empty array.
    Json& list = model[name];
    if (!list.is_array()) {
        list = Json::array();
    }
    return list;
}

Json* findEntry(Json& list, const Json::json_pointer& idPath, const std::string& id) {
    for (Json& entry : list) {
        if (entry.contains(idPath) && entry[idPath] == id) {
            return &entry;
        }
    }
    return nullptr;
}

bool removeEntry(Json& list, const Json::json_pointer& idPath, const std::string& id) {
    for (auto entry = list.begin(); entry != list.end(); ++entry) {
        if (entry->contains(idPath) && (*entry)[idPath] == id) {
            list.erase(entry);
            // The erase invalidates the iterator, so the loop must end here.
            return true;
        }
    }
    return false;
}

void checkResourceName(const std::string& kind, const std::string& name) {
    const auto allowed = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '_' || c == '-';
    };
    // The empty test must come first, since name[0] is read next. "a.b-1" passes, ".." fails on
    // its first character and "a/b" on the slash.
    if (name.empty() || std::isalnum(static_cast<unsigned char>(name[0])) == 0 ||
        !std::all_of(name.begin(), name.end(), allowed)) {
        throw Cofferly::ContainerRuntimeError(Cofferly::ContainerRuntimeError::Code::invalidArgument,
                                              "invalid " + kind + " name '" + name + "'");
    }
}

std::vector<pallinor::FileDescriptor> openLogPair(const Json& entry, const std::filesystem::path& output,
                                                  const std::string& outputText, const std::filesystem::path& boot,
                                                  const std::string& bootText) {
    std::vector<pallinor::FileDescriptor> descriptors;
    const std::vector<std::pair<std::filesystem::path, std::string>> logs = {{output, outputText}, {boot, bootText}};
    const std::size_t count = entry.value("logCount", std::size_t{2}) == 1 ? 1 : 2;
    for (std::size_t index = 0; index < count; ++index) {
        const auto& [path, text] = logs[index];
        if (!std::filesystem::exists(path)) {
            std::filesystem::create_directories(path.parent_path());
            // The temporary stream closes at the end of this statement, so the text is written out
            // before the open below.
            std::ofstream(path, std::ios::binary) << text;
        }
        pallinor::FileDescriptor descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!descriptor.isOpen()) {
            throw Cofferly::ContainerRuntimeError(Cofferly::ContainerRuntimeError::Code::internalError,
                                                  "cannot open log " + path.string());
        }
        descriptors.push_back(std::move(descriptor));
    }
    return descriptors;
}

} // namespace fakeservices
