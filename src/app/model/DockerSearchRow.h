// DockerSearchRow: one hit of `docker search --format json`, as the image search sheet lists it. The name is
// trimmed of white space and line breaks at both ends and is also the identity `id`; equality and hashing
// cover all five fields, so hits that differ only in stars are different rows. Reading a hit's values from
// the command's output is the Docker command-line runner's business. A plain value.
//   const DockerSearchRow hit(" nginx\n", "Official build of Nginx.", true, 20000);
//   hit.id;                  // "nginx"
//   hit.officialSortKey();   // 1
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace pallinor {

struct DockerSearchRow {
    DockerSearchRow(std::string_view hitName, std::string hitDescription, bool official, std::int64_t stars);

    std::string id;
    std::string description;
    bool isOfficial = false;
    std::string name;
    std::int64_t starCount = 0;

    // The sort key of the official column: 1 for an official image, else 0.
    std::int64_t officialSortKey() const { return isOfficial ? 1 : 0; }

    bool operator==(const DockerSearchRow&) const = default;
};

} // namespace pallinor

template<>
struct std::hash<pallinor::DockerSearchRow> {
    std::size_t operator()(const pallinor::DockerSearchRow& row) const noexcept;
};
