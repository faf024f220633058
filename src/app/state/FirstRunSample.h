// FirstRunSample: the sample workload the Get Started page offers: its name, the folder it is downloaded into,
// its repository's page and its files with the addresses they are fetched from. Pure values.
//   const FirstRunSampleDefinition sample = firstRunSampleDefinition(repositoryURL, rawBaseURL);
//   sample.files.front().relativePath;   // "Dockerfile"
#pragma once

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

// The files sit in workload-demo on the branch main, under `rawBaseURL`.
FirstRunSampleDefinition firstRunSampleDefinition(std::string repositoryURL, const std::string& rawBaseURL);

} // namespace pallinor
