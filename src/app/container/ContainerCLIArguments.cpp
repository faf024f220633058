/*
 * Assembles commands word by word in vectors, which the display builders then join into one text
 * through withQuotedWords. makeBuildCommandString takes its words from makeBuildArguments, so the
 * text shown for a build and the list of its arguments hold the same words in the same order.
 * Variables with blank names are dropped before they reach a list. Two small converters complete
 * the set: one writes a byte count as a memory setting, the other picks an id out of run output.
 */
#include "app/container/ContainerCLIArguments.h"

#include "app/base/UnicodeText.h"
#include "app/container/ContainerCLI.h"

namespace pallinor::ContainerCLI {

namespace {

void appendWords(std::vector<std::string>& words, const std::vector<std::string>& more) {
    words.insert(words.end(), more.begin(), more.end());
}

// Only `words` pass through the quoting. With no words, `first` comes back without a trailing
// blank.
std::string withQuotedWords(std::string first, const std::vector<std::string>& words) {
    if (!words.empty()) {
        first += ' ';
        first += joinShellWordsForDisplay(words);
    }
    return first;
}

} // namespace

std::string makeExecCommandString(const std::string& containerID, const std::string& command, bool tty,
                                  bool interactive) {
    std::vector<std::string> words{"exec"};
    if (tty) {
        words.emplace_back("--tty");
    }
    if (interactive) {
        words.emplace_back("--interactive");
    }
    // The flags go before the id and the command's words after it: "ls -l /" with tty set gives
    // exec, --tty, web, ls, -l, /. execContainer builds its list in the same order, so change both
    // together.
    words.push_back(containerID);
    appendWords(words, splitShellCommand(command));
    return withQuotedWords("container", words);
}

std::string makeInspectCommandString(const std::string& containerID) {
    return withQuotedWords("container", {"inspect", containerID});
}

std::string makeMachineInspectCommandString(const std::string& machineID) {
    return withQuotedWords("container", {"machine", "inspect", machineID});
}

std::string makeMachineRunCommandString(const std::string& machineID, const std::string& command, bool tty,
                                        bool interactive) {
    std::vector<std::string> words{"machine", "run", "--name", machineID};
    if (tty) {
        words.emplace_back("--tty");
    }
    if (interactive) {
        words.emplace_back("--interactive");
    }
    // Ends the machine options, so that a command word such as -l is not taken for one of them.
    words.emplace_back("--");
    appendWords(words, splitShellCommand(command));
    return withQuotedWords(containerRuntimePath(), words);
}

std::vector<std::string> makeBuildArguments(const std::string& dockerfilePath, const std::string& contextDirectoryPath,
                                            const std::vector<std::string>& tags,
                                            const std::vector<std::string>& buildArgs) {
    std::vector<std::string> words{"build", "--file", dockerfilePath};
    // Each tag gets its own flag: web:1 and web:2 give --tag web:1 --tag web:2.
    for (const std::string& tag : tags) {
        words.emplace_back("--tag");
        words.push_back(tag);
    }
    for (const std::string& argument : buildArgs) {
        words.emplace_back("--build-arg");
        words.push_back(argument);
    }
    words.push_back(contextDirectoryPath);
    return words;
}

std::string makeBuildCommandString(const std::string& dockerfilePath, const std::string& contextDirectoryPath,
                                   const std::vector<std::string>& tags, const std::vector<std::string>& buildArgs) {
    return withQuotedWords(containerRuntimePath(),
                           makeBuildArguments(dockerfilePath, contextDirectoryPath, tags, buildArgs));
}

std::vector<std::string> makeMachineSetArguments(const std::string& id, const ContainerMachineSettings& settings) {
    std::vector<std::string> words{"machine", "set", "--name", id};
    // The key brings its equals sign along, so cpus " 4 " becomes the single word cpus=4, while a
    // blank text adds no word.
    const auto appendTrimmed = [&words](const char* key, const std::string& value) {
        const std::string trimmed = trimmingWhitespaceAndNewlines(value);
        if (!trimmed.empty()) {
            words.push_back(key + trimmed);
        }
    };
    appendTrimmed("cpus=", settings.cpus);
    appendTrimmed("memory=", settings.memory);
    if (!settings.homeMount.empty()) {
        words.push_back("home-mount=" + settings.homeMount);
    }
    // Sent for false as well, so the command can also switch the setting off. The std::string
    // wrapper is needed because two plain character pointers cannot be added.
    words.push_back(std::string("virtualization=") + (settings.virtualization ? "true" : "false"));
    appendTrimmed("kernel=", settings.kernel);
    return words;
}

void appendEnvironmentArguments(const std::vector<EnvVarItemData>& items, std::vector<std::string>& arguments) {
    for (const EnvVarItemData& item : items) {
        std::string key = trimmingWhitespaceAndNewlines(item.key);
        if (key.empty()) {
            continue;
        }
        arguments.emplace_back("--env");
        // Key " PORT " with value " 80" gives the one word "PORT= 80".
        arguments.push_back(item.isKeyOnly() ? std::move(key) : key + "=" + item.value);
    }
}

std::string memorySetting(std::uint64_t bytes) {
    constexpr std::uint64_t gibibyte = std::uint64_t{1} << 30;
    // 1610612736 bytes (1.5 GiB) leave a remainder of 536870912 and are written out in full,
    // because a whole number of G would change the amount.
    if (bytes % gibibyte == 0) {
        return std::to_string(bytes / gibibyte) + "G";
    }
    return std::to_string(bytes);
}

std::optional<std::string> createdContainerID(std::string_view fromRunOutput) {
    std::optional<std::string> last;
    std::size_t start = 0;
    // Both line-break characters end a line, so "\r\n" yields an extra empty line that the blank
    // test drops: "Pulling\r\nabc123\n\n" gives abc123. The last line sets start to size + 1,
    // which ends the loop; empty output takes one round and returns nullopt.
    while (start <= fromRunOutput.size()) {
        std::size_t end = fromRunOutput.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            end = fromRunOutput.size();
        }
        std::string line = trimmingWhitespaceAndNewlines(fromRunOutput.substr(start, end - start));
        if (!line.empty()) {
            last = std::move(line);
        }
        start = end + 1;
    }
    return last;
}

} // namespace pallinor::ContainerCLI
