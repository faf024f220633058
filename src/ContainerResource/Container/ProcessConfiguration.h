// ProcessConfiguration: one process the container services start in a container: what to run, its arguments,
// environment ("NAME=value"), directory, terminal, user, groups and resource limits. JSON keys are all required;
// the user is a one-key object ({"id":{"uid":0,"gid":0}} or {"raw":{"userString":"app"}}). Limits are exact
// unsigned 64-bit numbers (18446744073709551615 is unlimited). Plain values.
//   const auto process = pallinor::decodeJson<ProcessConfiguration>(text);
//   process.user.description();   // "501:20"
#pragma once

#include "app/base/Json.h"
#include "app/base/JsonReader.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace ContainerResource {

struct ProcessConfiguration {
    struct User {
        struct Raw {
            std::string userString;
            friend bool operator==(const Raw&, const Raw&) = default;
        };
        struct Id {
            std::uint32_t uid = 0;
            std::uint32_t gid = 0;
            friend bool operator==(const Id&, const Id&) = default;
        };

        std::variant<Raw, Id> value;

        static User raw(std::string userString) { return User{Raw{std::move(userString)}}; }
        static User id(std::uint32_t uid, std::uint32_t gid) { return User{Id{uid, gid}}; }

        // The user string, or "uid:gid".
        std::string description() const;

        static User fromJSON(const pallinor::ValueReader& value);
        pallinor::Json toJSON() const;

        friend bool operator==(const User&, const User&) = default;
    };

    struct Rlimit {
        std::string limit;
        std::uint64_t soft = 0;
        std::uint64_t hard = 0;

        static Rlimit fromJSON(const pallinor::ObjectReader& reader);
        pallinor::Json toJSON() const;
    };

    std::string executable{};
    std::vector<std::string> arguments{};
    std::vector<std::string> environment{};
    std::string workingDirectory{};
    bool terminal = false;
    User user;
    std::vector<std::uint32_t> supplementalGroups{};
    std::vector<Rlimit> rlimits{};

    static ProcessConfiguration fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON() const;
};

} // namespace ContainerResource
