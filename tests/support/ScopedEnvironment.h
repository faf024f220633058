// ScopedEnvironment: restores an environment variable of the test process when the test ends, whatever the
// test set it to meanwhile. EnvironmentChanges does the same for the variables a fixture sets one by one, and
// restores them at restore() or when it goes.
//   const ScopedEnvironment home("HOME");
//   ::setenv("HOME", folder.c_str(), 1);
//   environment.set("DOCKER_HOST", host);   // a fixture's member; environment.restore() in TearDown
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pallinor::test {

class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const char* name)
        : name_(name) {
        if (const char* value = std::getenv(name)) {
            saved_ = value;
        }
    }
    ~ScopedEnvironment() {
        if (saved_) {
            ::setenv(name_, saved_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> saved_;
};

class EnvironmentChanges {
public:
    EnvironmentChanges() = default;
    ~EnvironmentChanges() { restore(); }
    EnvironmentChanges(const EnvironmentChanges&) = delete;
    EnvironmentChanges& operator=(const EnvironmentChanges&) = delete;

    void set(const std::string& name, const std::string& value) {
        const char* saved = std::getenv(name.c_str());
        saved_.emplace_back(name, saved != nullptr ? std::optional<std::string>(saved) : std::nullopt);
        ::setenv(name.c_str(), value.c_str(), 1);
    }

    // Latest first, so a variable set twice gets back the value it had before the first.
    void restore() {
        for (auto entry = saved_.rbegin(); entry != saved_.rend(); ++entry) {
            if (entry->second) {
                ::setenv(entry->first.c_str(), entry->second->c_str(), 1);
            } else {
                ::unsetenv(entry->first.c_str());
            }
        }
        saved_.clear();
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace pallinor::test
