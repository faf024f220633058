// UserSetup: the account made inside a machine: its login name, user id and primary group id. current() is
// the user this process runs as, looked up when called. JSON has "username", "uid" and "gid", all required;
// the ids are whole numbers from 0 to 4294967295. A plain value.
//   const UserSetup user = UserSetup::current();   // user.home() == "/home/" + user.username
#pragma once

#include "ContainerResource/Container/ProcessConfiguration.h"

#include "app/base/Json.h"
#include "app/base/JsonReader.h"

#include <cstdint>
#include <string>

namespace MachineAPIClient {

struct UserSetup {
    std::string username;
    std::uint32_t uid = 0;
    std::uint32_t gid = 0;

    // The login name of the real user id's entry in the user database (the uid in decimal when it has none),
    // with the real user and group ids. Never fails.
    static UserSetup current();

    std::string home() const { return "/home/" + username; }
    ContainerResource::ProcessConfiguration::User user() const {
        return ContainerResource::ProcessConfiguration::User::id(uid, gid);
    }

    static UserSetup fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON() const;

    friend bool operator==(const UserSetup&, const UserSetup&) = default;
};

} // namespace MachineAPIClient
