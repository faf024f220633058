/*
 * Each operation becomes an argument list for the docker executable, which is run and its output
 * returned or parsed. Most commands go through run, which logs the command line, calls execute and
 * turns a non-zero status into an exception. Exec, inspect, logs and the daemon status call
 * execute themselves, because they need the status or the error stream that run does not hand
 * back. Only log streaming starts its own process and delivers text through a ChunkStream while
 * the command is still running. The shared state is the executable path, guarded by a mutex, and
 * one process runner.
 */
#include "app/docker/DockerCLI.h"

#include "app/base/Json.h"
#include "app/base/JsonNumber.h"
#include "app/base/UnicodeText.h"
#include "app/log/Logger.h"
#include "app/process/CommandLineExecution.h"
#include "app/process/RealCLIProcessRunner.h"
#include "app/process/ShellWords.h"
#include "app/process/StreamingProcess.h"
#include "app/process/Utf8ChunkDecoder.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <mutex>

namespace pallinor {
namespace {

// Guards the string behind runtimePath(). Code that uses that reference has to hold this lock for
// as long as it touches the string.
std::mutex runtimePathMutex;
// Returns a reference to the one stored path, so the caller must already hold runtimePathMutex.
// The function does not lock by itself, because the lock would end before the reference is used.
std::string& runtimePath() {
    static std::string path = "docker";
    return path;
}

// One runner serves every blocking command. It is created at first use, which C++ makes safe when
// several threads arrive together.
CLIProcessRunning& processRunner() {
    static RealCLIProcessRunner runner;
    return runner;
}

// Runs docker without logging and without judging the exit status; both are left to the caller.
// The path is read for each command, so a changed setting applies from the next command on.
CLICommandResult execute(const std::vector<std::string>& arguments,
                         const std::optional<std::string>& standardInput = std::nullopt,
                         std::optional<double> timeoutSeconds = std::nullopt) {
    return executeCommandLine(processRunner(), DockerCLI::dockerRuntimePath(), arguments, standardInput,
                              timeoutSeconds);
}

// Tries the whole output as one JSON array first and falls back to one object a line. A single
// object parses as a whole too, but is not an array, so it also takes the line path and gives a
// list of one. An empty array returns here at once, since the check holds for no elements.
std::vector<Json> searchObjects(std::string_view output) {
    try {
        Json whole = parseJson(output);
        if (whole.is_array() &&
            std::all_of(whole.begin(), whole.end(), [](const Json& item) { return item.is_object(); })) {
            return std::vector<Json>(whole.begin(), whole.end());
        }
    } catch (const DecodingError&) {
        // One object a line, as `docker search --format json` prints them.
    }
    std::vector<Json> objects;
    std::size_t start = 0;
    while (start < output.size()) {
        // The last line may lack its line feed: find then gives npos, and min cuts it to the end
        // of the output. Start moves one past the end, which stops the loop.
        const std::size_t end = std::min(output.find('\n', start), output.size());
        const std::string_view line = output.substr(start, end - start);
        start = end + 1;
        // Skips empty lines, such as a second line feed at the end, which would not parse as JSON.
        if (line.empty()) {
            continue;
        }
        Json object = parseJson(line);
        if (!object.is_object()) {
            throw DecodingError(DecodingError::Kind::typeMismatch, "", "expected an object, found another value");
        }
        objects.push_back(std::move(object));
    }
    return objects;
}

// Accepts a flag as a JSON boolean, a number (non-zero is true) or a word in any letter case.
// Blank text counts as false, while an unknown word such as "maybe" gives nothing, so that the
// caller picks the default.
std::optional<bool> boolValue(const Json& value) {
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    if (value.is_number()) {
        return value.get<double>() != 0;
    }
    if (value.is_string()) {
        const std::string text = lowercased(trimmingWhitespaceAndNewlines(value.get_ref<const std::string&>()));
        // The text is lowercased before the comparison, so "[OK]" from a table-like output matches
        // "[ok]" here.
        if (text == "true" || text == "yes" || text == "1" || text == "[ok]") {
            return true;
        }
        if (text == "false" || text == "no" || text == "0" || text.empty()) {
            return false;
        }
    }
    return std::nullopt;
}

// Reads a whole number that may have been printed as a string. A value beyond 64 bits is clamped
// to the nearest limit: "99999999999999999999" gives the largest int64 and the same with a minus
// the smallest. Text with anything but digits after the sign gives nothing.
std::optional<std::int64_t> intValue(const Json& value) {
    if (!value.is_string()) {
        return clampedInt64(value);
    }
    const std::string text = trimmingWhitespaceAndNewlines(value.get_ref<const std::string&>());
    // The length of the sign, 0 or 1. A text no longer than that is empty or a lone sign and is
    // refused, which also makes the later calls of front() valid.
    const std::size_t digits = !text.empty() && (text.front() == '+' || text.front() == '-') ? 1 : 0;
    if (text.size() == digits || !std::all_of(text.begin() + static_cast<std::ptrdiff_t>(digits), text.end(),
                                              [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::int64_t result = 0;
    // std::from_chars reads a minus but not a plus, so only the plus is stepped over. The digit
    // check above has already refused "+-5", which would otherwise be read as -5 from here.
    const char* first = text.data() + (text.front() == '+' ? 1 : 0);
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), result);
    if (error == std::errc::result_out_of_range) {
        return text.front() == '-' ? std::numeric_limits<std::int64_t>::min()
                                   : std::numeric_limits<std::int64_t>::max();
    }
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return result;
}

void logExecuting(const std::string& command) {
    Logger::shared().log("[DockerCLI] Executing: " + command);
}

} // namespace

// Returns a copy made under the lock, so the result stays valid when another thread sets a new
// path.
std::string DockerCLI::dockerRuntimePath() {
    std::lock_guard lock(runtimePathMutex);
    return runtimePath();
}

void DockerCLI::setDockerRuntimePath(std::string path) {
    std::lock_guard lock(runtimePathMutex);
    runtimePath() = std::move(path);
}

// The command is logged before it starts, so one that fails or hangs is in the log as well. The
// display text is built from the arguments alone, which keeps standard input out of both the log
// and the text handed to requireSuccess.
std::string DockerCLI::run(const std::vector<std::string>& arguments, const std::optional<std::string>& standardInput,
                           std::optional<double> timeoutSeconds) {
    const std::string display = commandLineText(dockerRuntimePath(), arguments);
    logExecuting(display);
    return requireSuccess(execute(arguments, standardInput, timeoutSeconds), display);
}

void DockerCLI::startContainer(const std::string& id) {
    run({"start", id});
}

void DockerCLI::stopContainer(const std::string& id) {
    run({"stop", id});
}

// All ids go into one `docker rm -f`, which also removes running containers. The early return
// matters because docker rejects `rm` without a container.
void DockerCLI::deleteContainers(const std::vector<std::string>& ids) {
    if (ids.empty()) {
        return;
    }
    std::vector<std::string> arguments = {"rm", "-f"};
    arguments.insert(arguments.end(), ids.begin(), ids.end());
    run(arguments);
}

void DockerCLI::exportContainer(const std::string& id, const std::string& targetPath) {
    run({"export", "-o", targetPath, id});
}

void DockerCLI::tagImage(const std::string& source, const std::string& target) {
    const std::string trimmedSource = trimmingWhitespaceAndNewlines(source);
    const std::string trimmedTarget = trimmingWhitespaceAndNewlines(target);
    if (trimmedSource.empty() || trimmedTarget.empty()) {
        return;
    }
    run({"tag", trimmedSource, trimmedTarget});
}

void DockerCLI::pullImage(const std::string& reference) {
    const std::string trimmed = trimmingWhitespaceAndNewlines(reference);
    if (trimmed.empty()) {
        return;
    }
    run({"pull", trimmed});
}

// The user name and server are trimmed, but the password is sent exactly as given, since blanks
// may belong to it.
void DockerCLI::loginRegistry(const std::optional<std::string>& server, const std::string& username,
                              const std::string& password, double timeoutSeconds) {
    // With --password-stdin the password stays out of the argument list, where the process table
    // and the command log would show it.
    std::vector<std::string> arguments = {"login", "--username", trimmingWhitespaceAndNewlines(username),
                                          "--password-stdin"};
    if (server) {
        if (std::string trimmed = trimmingWhitespaceAndNewlines(*server); !trimmed.empty()) {
            arguments.push_back(std::move(trimmed));
        }
    }
    run(arguments, password + "\n", timeoutSeconds);
}

std::vector<DockerSearchRow> DockerCLI::searchImages(const std::string& term) {
    const std::string trimmed = trimmingWhitespaceAndNewlines(term);
    if (trimmed.empty()) {
        return {};
    }
    return parseSearchResults(run({"search", "--format", "json", trimmed}));
}

// Only a usable name is required of a row. A missing or unreadable description becomes empty, the
// official flag false and the star count 0, so one odd field does not lose the row. A StarCount of
// "12" and one of 12 both give 12.
std::vector<DockerSearchRow> DockerCLI::parseSearchResults(std::string_view output) {
    std::vector<DockerSearchRow> rows;
    for (const Json& object : searchObjects(output)) {
        const auto name = object.find("Name");
        // Trimming serves only this blank test; the row gets the name as docker printed it.
        if (name == object.end() || !name->is_string() ||
            trimmingWhitespaceAndNewlines(name->get_ref<const std::string&>()).empty()) {
            continue;
        }
        const auto description = object.find("Description");
        const auto official = object.find("IsOfficial");
        const auto stars = object.find("StarCount");
        rows.emplace_back(name->get_ref<const std::string&>(),
                          description != object.end() && description->is_string() ? description->get<std::string>()
                                                                                  : std::string(),
                          official != object.end() ? boolValue(*official).value_or(false) : false,
                          stars != object.end() ? intValue(*stars).value_or(0) : 0);
    }
    return rows;
}

// The exit status is deliberately not consulted, because the answer comes from the printed JSON.
// Standard error is read only when standard output is empty.
SystemStatus DockerCLI::getSystemStatus() {
    const CLICommandResult result = execute({"info", "--format", "json"});
    const std::string& output = result.stdout.empty() ? result.stderr : result.stdout;
    try {
        const Json info = parseJson(output);
        if (!info.is_object()) {
            return {"unknown"};
        }
        // The client prints the whole object with an empty "ServerVersion" when the daemon does not answer.
        const auto version = info.find("ServerVersion");
        const bool running =
            version != info.end() && version->is_string() && !version->get_ref<const std::string&>().empty();
        return {running ? "running" : "stopped"};
    } catch (const DecodingError&) {
        return {"unknown"};
    }
}

// The flags must stand before the container id, as docker takes everything after the id as the
// command to run inside. With tty and interactive set, id "web" and command "ls /tmp", the result
// is exec, -t, -i, web, ls, /tmp.
std::vector<std::string> DockerCLI::execArguments(const std::string& id, const std::string& command, bool tty,
                                                  bool interactive) {
    std::vector<std::string> arguments = {"exec"};
    if (tty) {
        arguments.emplace_back("-t");
    }
    if (interactive) {
        arguments.emplace_back("-i");
    }
    arguments.push_back(id);
    for (std::string& word : splitShellCommand(command)) {
        arguments.push_back(std::move(word));
    }
    return arguments;
}

// Does not use run, since a non-zero status here is usually that of the command inside the
// container and belongs in the result rather than in an exception.
DockerCLI::ExecResult DockerCLI::execContainer(const std::string& id, const std::string& command, bool tty,
                                               bool interactive) {
    const std::vector<std::string> arguments = execArguments(id, command, tty, interactive);
    logExecuting(commandLineText("docker", arguments));
    CLICommandResult result = execute(arguments);
    return ExecResult{std::move(result.stdout), std::move(result.stderr), result.exitCode};
}

DockerCLI::ExecResult DockerCLI::inspectContainer(const std::string& id) {
    logExecuting("docker inspect " + id);
    CLICommandResult result = execute({"inspect", id});
    return ExecResult{std::move(result.stdout), std::move(result.stderr), result.exitCode};
}

// The side written as "id:path" is the one docker takes as the container, so the order of the two
// arguments sets the direction of the copy.
void DockerCLI::copyToContainer(const std::string& containerID, const std::string& localPath,
                                const std::string& containerPath) {
    run({"cp", localPath, containerID + ":" + containerPath});
}

void DockerCLI::copyFromContainer(const std::string& containerID, const std::string& containerPath,
                                  const std::string& localPath) {
    run({"cp", containerID + ":" + containerPath, localPath});
}

// The listing command is passed word by word, with no shell on this side to split or expand it.
// Going through run means that a failed listing throws before anything is parsed.
std::vector<ContainerFileEntry> DockerCLI::listDirectory(const std::string& containerID, const std::string& path) {
    std::vector<std::string> arguments = {"exec", containerID};
    for (std::string& word : ContainerFileEntry::listingCommand(path)) {
        arguments.push_back(std::move(word));
    }
    return ContainerFileEntry::parse(run(arguments));
}

// Goes round run because that returns standard output alone, while docker writes the container's
// error stream to standard error. The result of requireSuccess is dropped; the call is there to
// throw on failure.
std::string DockerCLI::fetchContainerLogs(const std::string& id, bool) {
    const std::vector<std::string> arguments = {"logs", id};
    const std::string display = commandLineText(dockerRuntimePath(), arguments);
    logExecuting(display);
    const CLICommandResult result = execute(arguments);
    requireSuccess(result, display);
    return combineDockerLogOutput(result.stdout, result.stderr);
}

// Returns as soon as the process has been started; the text arrives through the callbacks. Without
// follow the same path is used, and the stream ends when docker has printed the existing log.
ChunkStream DockerCLI::streamContainerLogs(const std::string& id, bool, bool follow) {
    auto [stream, sink] = ChunkStream::make();
    std::vector<std::string> arguments = {"logs"};
    if (follow) {
        arguments.emplace_back("-f");
    }
    arguments.push_back(id);
    const std::string executable = dockerRuntimePath();
    Logger::shared().log("[DockerCLI] Streaming: " + commandLineText(executable, arguments));
    // Both callbacks run on the process's one reader thread, so the decoders need no lock.
    struct Decoders {
        Utf8ChunkDecoder standardOutput;
        Utf8ChunkDecoder standardError;
    };
    // Shared by both callbacks, which outlive this function. Each pipe has its own decoder,
    // because a character cut in one pipe must not be completed with bytes from the other.
    auto decoders = std::make_shared<Decoders>();
    const auto onOutput = [sink = sink, decoders](StreamingProcess::Output output, std::string_view bytes) {
        Utf8ChunkDecoder& decoder =
            output == StreamingProcess::Output::standardOutput ? decoders->standardOutput : decoders->standardError;
        // A read may hold only the first bytes of a character. The decoder then returns no text,
        // and an empty element is not sent.
        if (std::string text = decoder.decode(bytes); !text.empty()) {
            sink.yield(std::move(text));
        }
    };
    // What the decoders still hold is sent before finish, since a sequence cut off by the end of
    // the output would otherwise be lost.
    const auto onExit = [sink = sink, decoders](std::int32_t) {
        for (Utf8ChunkDecoder* decoder : {&decoders->standardOutput, &decoders->standardError}) {
            if (std::string rest = decoder->finish(); !rest.empty()) {
                sink.yield(std::move(rest));
            }
        }
        sink.finish();
    };
    try {
        std::shared_ptr<StreamingProcess> process =
            StreamingProcess::start({executable, std::move(arguments)}, onOutput, onExit);
        // Ties the process to the consumer: when the stream is terminated, docker is stopped,
        // which a followed log would not do by itself.
        sink.setOnTermination([process] { process->terminate(); });
    } catch (const CLIProcessLaunchError& error) {
        // No process exists in this case, so no exit callback will close the stream. It is
        // finished here, or a consumer would wait for its end forever.
        sink.yield(std::string("Failed to start process: ") + error.what());
        sink.finish();
    }
    // The explicit move is needed because a structured binding is not moved implicitly on return.
    return std::move(stream);
}

std::string DockerCLI::version() {
    return run({"--version"});
}

std::string DockerCLI::makeExecCommandString(const std::string& containerID, const std::string& command, bool tty,
                                             bool interactive) {
    return "docker " + joinShellWordsForDisplay(execArguments(containerID, command, tty, interactive));
}

std::string DockerCLI::makeInspectCommandString(const std::string& containerID) {
    return joinShellWordsForDisplay({"docker", "inspect", containerID});
}

// A line feed goes between the two parts only when the first lacks one, so that the last output
// line and the first error line do not run together: "a" and "b" give "a\nb", as do "a\n" and "b".
// The streams are not interleaved by time.
std::string DockerCLI::combineDockerLogOutput(const std::string& standardOutput, const std::string& standardError) {
    if (standardOutput.empty()) {
        return standardError;
    }
    if (standardError.empty()) {
        return standardOutput;
    }
    return standardOutput + (standardOutput.ends_with('\n') ? "" : "\n") + standardError;
}

} // namespace pallinor
