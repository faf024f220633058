// InMemoryUserDefaults: user defaults that live only as long as the object, for tests and for anything
// that must not touch the user's settings. Thread-safe like every UserDefaults.
//   InMemoryUserDefaults defaults;
//   defaults.setBool("dockerEnabled", false);
#pragma once

#include "app/settings/UserDefaults.h"

namespace pallinor {

class InMemoryUserDefaults final : public UserDefaults {
public:
    InMemoryUserDefaults() = default;

private:
    void save(const Values&, const std::string&) override {}
};

} // namespace pallinor
