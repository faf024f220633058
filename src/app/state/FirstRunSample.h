// FirstRunSample: the sample workload the Get Started page offers: its name, the folder it is downloaded into,
// its repository's page and its files with the addresses they are fetched from. The files come from the
// sample repository when the build names its raw-file address, and otherwise from the copy of workload-demo
// that ships with the program, as file URLs, so the download works offline. Pure values and path arithmetic.
//   const FirstRunSampleDefinition sample =
//       firstRunSampleDefinition({repositoryURL, rawBaseURL, shippedFirstRunSampleFolder()});
//   sample.files.front().relativePath;   // "Dockerfile"
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pallinor {

struct FirstRunSampleFileDefinition {
    std::string relativePath; // below the sample's folder
    std::string remoteURL;
};

struct FirstRunSampleDefinition {
    std::string displayName;
    std::string directoryName;
    std::string repositoryURL;
    std::vector<FirstRunSampleFileDefinition> files; // fetched in this order
};

// Where the sample lives. An empty address is one the build did not configure.
struct FirstRunSampleAddresses {
    std::string repositoryURL;
    std::string rawBaseURL; // the files sit in workload-demo on the branch main under it
    std::filesystem::path shippedFolder;
};

// Under a configured raw-file base the files are the repository's; without one they are the shipped folder's,
// and so is the repository's address when no page is configured.
FirstRunSampleDefinition firstRunSampleDefinition(const FirstRunSampleAddresses& addresses);

// The copy of workload-demo that ships with this program: share/pallinor/workload-demo beside the folder of the
// running executable, in the build tree as once installed. Empty when the executable cannot be found.
std::filesystem::path shippedFirstRunSampleFolder();

// The file URL of a local path, and the path a file URL names (none for any other address).
std::string fileURLOfPath(const std::filesystem::path& path);
std::optional<std::filesystem::path> localPathOfFileURL(const std::string& url);

} // namespace pallinor
