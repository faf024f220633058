// DockerRunOptionTable: the 97 options of the Docker run form in their one order (the order of the form's rows
// and of DockerRunOptions' fields), each with the fields that hold it, its place in the container-create body,
// its section of the form, its help text, its placeholder and its check. The form's rows, its checks and the
// tests all walk this table, so an option is described once. Constant data; safe from any thread.
//   for (const DockerRunOptionSpec& option : dockerRunOptionTable()) std::cout << option.flag << '\n';
#pragma once

#include "app/docker/DockerRunOptions.h"
#include "app/model/FormValidation.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pallinor {

enum class DockerRunOptionKind { flag, single, list };
// How the form edits the value: typed text, a picker of the engine's names, or typed paths with a file chooser.
enum class DockerRunOptionEditor { text, picker, file };
// The form's sections, in their order; the container name has a section of its own.
enum class DockerRunSection {
    name,
    identity,
    process,
    environment,
    networking,
    storage,
    cpu,
    blockio,
    security,
    health,
    logging,
};

struct DockerRunOptionSpec {
    const char* flag;
    DockerRunOptionKind kind;
    DockerRunOptionEditor editor;
    bool DockerRunOptions::*enabled;
    std::string DockerRunOptions::*value;               // single values only
    std::vector<std::string> DockerRunOptions::*values; // lists only
    DockerRunSection section;
    // Where the option lands in the body, as a JSON pointer (the endpoint named "bridge"); empty when the body
    // never carries it.
    const char* bodyPointer;
    const char* help;
    const char* placeholder;
    // A single value's check, run on its trimmed text when that is not empty (an empty one is "Value required");
    // a list's per-entry check. Nothing: a single value goes unchecked, and a list only reports that all of its
    // entries are blank, which does not block a run.
    ValueValidator check;
};

std::span<const DockerRunOptionSpec> dockerRunOptionTable();
// The entry of a flag ("--cpus"); throws std::out_of_range for one that is not in the table.
const DockerRunOptionSpec& dockerRunOption(std::string_view flag);
// The title the form shows above a section.
const char* dockerRunSectionTitle(DockerRunSection section);

} // namespace pallinor
