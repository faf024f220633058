#include "app/state/FirstRunSample.h"

#include <utility>

namespace pallinor {

FirstRunSampleDefinition firstRunSampleDefinition(std::string repositoryURL, const std::string& rawBaseURL) {
    return {"Sample Workload",
            "workload-sample",
            std::move(repositoryURL),
            {{"Dockerfile", rawBaseURL + "main/workload-demo/Dockerfile"},
             {"workload.py", rawBaseURL + "main/workload-demo/workload.py"}}};
}

} // namespace pallinor
