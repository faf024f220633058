// DockerRunCheck: every message of the Docker run form worked out at once from its options, one entry per
// option of dockerRunOptionTable(), and whether they keep Run disabled. A switched-off option reports nothing;
// a checked single value reports "Value required" when blank, else its check's message; a list reports per
// entry, and a list without a check, or with blank entries only, just says "Value required" and never blocks.
// Pure; the form calls it on every edit.
//   DockerRunOptions options;
//   options.cpusEnabled = true;
//   options.cpusValue = "1.5";
//   checkDockerRun(options).blocksRun;   // true
#pragma once

#include "app/docker/DockerRunOptions.h"
#include "app/model/FormValidation.h"

#include <vector>

namespace pallinor {

struct DockerRunCheck {
    // Per option of the table: one message for a single value, one per entry of a list, none for a bare flag.
    std::vector<ValidationMessages> messages;
    bool blocksRun = false;
};

DockerRunCheck checkDockerRun(const DockerRunOptions& options);

} // namespace pallinor
