// descriptorsOn: how many descriptors of this process name a file, read from /proc/self/fd, so a test can see a
// handed-over file closed. Blocks briefly; never throws for a descriptor that closes while it is read.
//   EXPECT_EQ(pallinor::test::descriptorsOn(log), 0u);
#pragma once

#include <cstddef>
#include <filesystem>
#include <system_error>

namespace pallinor::test {

inline std::size_t descriptorsOn(const std::filesystem::path& file) {
    const std::filesystem::path target = std::filesystem::weakly_canonical(file);
    std::size_t count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        if (std::filesystem::read_symlink(entry.path(), error) == target) {
            ++count;
        }
    }
    return count;
}

} // namespace pallinor::test
