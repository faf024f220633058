// ScopedEnvironment: restores an environment variable of the test process when the test ends, whatever the
// test set it to meanwhile.
//   const ScopedEnvironment home("HOME");
//   ::setenv("HOME", folder.c_str(), 1);
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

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

} // namespace pallinor::test
