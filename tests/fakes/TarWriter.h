// TarWriter: writes a tar file member by member, as crafted layers and archives need it: any name (also ones no
// honest tool writes), files, folders, symbolic and hard links, plain, gzip or zstd. Throws std::runtime_error
// when libarchive fails.
//   writeTar(path, {{"../x", "climbed"}, {"link", "", TarMember::symlink, "/etc"}}, TarEncoding::zstd);
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pallinor::test {

struct TarMember {
    enum Kind { file, folder, symlink, hardlink };
    std::string name;
    std::string content{};
    Kind kind = file;
    std::string link{}; // a symbolic link's target, or a hard link's member name
    mode_t perm = 0755;
};

enum class TarEncoding { plain, gzip, zstd };

void writeTar(const std::filesystem::path& path, const std::vector<TarMember>& members,
              TarEncoding encoding = TarEncoding::plain);

} // namespace pallinor::test
