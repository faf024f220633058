// TemporaryDirectory: a fresh folder under the system's temporary directory (or under a given folder, for a
// test that needs another file system), removed with everything in it when the object goes.
// TemporaryDirectoryTest is the fixture form: every test gets its own folder.
//   TemporaryDirectory folder;
//   writeFile(folder.path() / "a.txt", "hello");
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace pallinor::test {

class TemporaryDirectory {
public:
    TemporaryDirectory();
    explicit TemporaryDirectory(const std::filesystem::path& parent);
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class TemporaryDirectoryTest : public ::testing::Test {
protected:
    const std::filesystem::path& tempPath() const { return folder_.path(); }

private:
    TemporaryDirectory folder_;
};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, std::string_view content);
// The names of the entries of a folder, sorted.
std::vector<std::string> fileNamesIn(const std::filesystem::path& folder);

} // namespace pallinor::test
