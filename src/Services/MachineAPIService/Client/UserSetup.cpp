/*
 * Finds the account this process runs as and carries it through JSON as three required keys.
 */
#include "Services/MachineAPIService/Client/UserSetup.h"

#include "app/base/JsonWriter.h"

#include <cerrno>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace MachineAPIClient {
namespace {

// getpwuid's result lives in shared storage; the reentrant form keeps concurrent reads apart.
std::string loginName(uid_t uid) {
    // sysconf gives -1 when the system states no size, and the buffer then starts at 1024 bytes.
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
    passwd entry{};
    passwd* found = nullptr;
    // ERANGE means the entry did not fit, so the buffer doubles (1024, 2048, 4096) until it does.
    while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    // A failed lookup also leaves found null and gives the decimal uid. The name points into
    // buffer, so it is copied before the buffer goes.
    return found ? std::string(found->pw_name) : std::to_string(uid);
}

} // namespace

UserSetup UserSetup::current() {
    const uid_t uid = ::getuid();
    return UserSetup{.username = loginName(uid), .uid = uid, .gid = ::getgid()};
}

UserSetup UserSetup::fromJSON(const pallinor::ObjectReader& reader) {
    return UserSetup{.username = reader.required<std::string>("username"),
                     .uid = reader.required<std::uint32_t>("uid"),
                     .gid = reader.required<std::uint32_t>("gid")};
}

pallinor::Json UserSetup::toJSON() const {
    return pallinor::ObjectWriter().set("username", username).set("uid", uid).set("gid", gid).take();
}

} // namespace MachineAPIClient
