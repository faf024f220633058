/*
 * Runs launchctl as a child process and turns its exit codes and output into answers. The methods
 * that ask launchd go through run; registerJob needs getDomainString, which needs
 * getLaunchdSessionType, so one registration runs launchctl twice, first "managername" and then
 * "bootstrap". Methods that act on a job return or drop the exit code, while those that need the
 * output throw an internal error when the command fails or its output is not UTF-8.
 */
#include "ContainerPlugin/ServiceManager.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "app/base/Utf8.h"
#include "app/process/RealCLIProcessRunner.h"

#include <array>
#include <string_view>

#include <unistd.h>

namespace ContainerPlugin {

using Cofferly::ContainerRuntimeError;

namespace {

ContainerRuntimeError internalError(std::string message) {
    return ContainerRuntimeError(ContainerRuntimeError::Code::internalError, std::move(message));
}

// The runner hands output over as UTF-8 with ill-formed bytes replaced, so a replacement character is the mark of
// output that was not UTF-8.
bool decoded(const std::string& text) {
    return text.find(pallinor::replacementCharacter) == std::string::npos;
}

// Line ends: LF, VT, FF, CR (and so CR LF), NEL, LINE SEPARATOR, PARAGRAPH SEPARATOR; white space adds blank and tab.
constexpr std::array<std::string_view, 7> lineEnds = {"\n",       "\v",           "\f",          "\r",
                                                      "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"};

// Cuts at line ends and, if asked, at blanks and tabs too. Empty pieces are dropped, so CR LF acts
// as one line end and a run of blanks as one gap.
std::vector<std::string> splitAt(std::string_view text, bool atBlanks) {
    std::vector<std::string> pieces;
    std::string piece;
    std::size_t index = 0;
    while (index < text.size()) {
        std::size_t separator = 0;
        if (atBlanks && (text[index] == ' ' || text[index] == '\t')) {
            separator = 1;
        }
        for (const std::string_view end : lineEnds) {
            // Matches whole separators of one to three bytes. Their first bytes are ASCII or UTF-8
            // lead bytes, so in valid text no match can begin inside another character.
            if (separator == 0 && text.substr(index).starts_with(end)) {
                separator = end.size();
            }
        }
        if (separator == 0) {
            piece += text[index++];
            continue;
        }
        if (!piece.empty()) {
            pieces.push_back(std::move(piece));
            // A moved-from string has an unspecified value, so it is emptied before it is used
            // again.
            piece.clear();
        }
        index += separator;
    }
    if (!piece.empty()) {
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\n\v\f\r");
    // Text of white space only has no first character to cut from and would break the length
    // computed below.
    if (first == std::string::npos) {
        return "";
    }
    const std::size_t last = text.find_last_not_of(" \t\n\v\f\r");
    // For "Aqua\n" first is 0 and last is 3, which gives a length of 4.
    return text.substr(first, last - first + 1);
}

} // namespace

ServiceManager::ServiceManager(std::string launchctlPath, std::shared_ptr<pallinor::CLIProcessRunning> runner)
    : launchctlPath_(std::move(launchctlPath))
    , runner_(runner ? std::move(runner) : std::make_shared<pallinor::RealCLIProcessRunner>()) {}

pallinor::CLICommandResult ServiceManager::run(const std::vector<std::string>& arguments) const {
    return runner_->run(launchctlPath_, arguments, std::nullopt, std::string(), std::nullopt);
}

std::int32_t ServiceManager::registerJob(const std::string& plistPath) const {
    // The domain is worked out first; if that throws, bootstrap is not run. A refusal by launchctl
    // is no exception but a status other than 0, which the caller has to look at.
    return run({"bootstrap", getDomainString(), plistPath}).exitCode;
}

void ServiceManager::deregister(const std::string& fullServiceLabel) const {
    run({"bootout", fullServiceLabel});
}

std::int32_t ServiceManager::deregisterWithStatus(const std::string& fullServiceLabel) const {
    return run({"bootout", fullServiceLabel}).exitCode;
}

void ServiceManager::kickstart(const std::string& fullServiceLabel) const {
    // With -k a running instance is killed and started again; without it a running job would be
    // left alone.
    run({"kickstart", "-k", fullServiceLabel});
}

void ServiceManager::kill(const std::string& fullServiceLabel, int signal) const {
    // The signal goes out as its number, so 15 becomes "15".
    run({"kill", std::to_string(signal), fullServiceLabel});
}

bool ServiceManager::isRegistered(const std::string& fullServiceLabel) const {
    return run({"list", fullServiceLabel}).exitCode == 0;
}

std::vector<std::string> ServiceManager::enumerate() const {
    const pallinor::CLICommandResult result = run({"list"});
    // Prepared before the checks because both errors quote it. Undecodable error output is
    // replaced by a fixed text and is no failure in itself.
    const std::string message = decoded(result.stderr) ? result.stderr : "no error message";
    if (result.exitCode != 0) {
        throw internalError("command `launchctl list` failed with status " + std::to_string(result.exitCode) +
                            ", message: " + message);
    }
    if (!decoded(result.stdout)) {
        throw internalError("could not decode output of command `launchctl list`, message: " + message);
    }
    std::vector<std::string> labels;
    for (const std::string& line : splitAt(result.stdout, false)) {
        const std::vector<std::string> words = splitAt(line, true);
        // launchctl prints process id, last status and label in columns, so "412 0
        // div.azeva.ririzurud.dns" yields its third word. Shorter lines are skipped, which keeps
        // the index in range.
        if (words.size() >= 3) {
            labels.push_back(words[2]);
        }
    }
    return labels;
}

std::string ServiceManager::getLaunchdSessionType() const {
    const pallinor::CLICommandResult result = run({"managername"});
    if (result.exitCode != 0) {
        throw internalError("command `launchctl managername` failed with status " + std::to_string(result.exitCode));
    }
    if (!decoded(result.stdout)) {
        throw internalError("could not decode output of command `launchctl managername`");
    }
    // The output ends with a line feed, which has to go because getDomainString compares the type
    // exactly.
    return trimmed(result.stdout);
}

std::string ServiceManager::getDomainString() const {
    const std::string type = getLaunchdSessionType();
    const std::string uid = std::to_string(::getuid());
    // The system domain is the only one without a user id; for user 501 "Background" gives
    // "user/501" and "Aqua" gives "gui/501".
    if (type == "System") {
        return "system";
    }
    if (type == "Background") {
        return "user/" + uid;
    }
    if (type == "Aqua") {
        return "gui/" + uid;
    }
    // Other session types are refused instead of guessing a domain, which stops a registration
    // before launchctl is asked to bootstrap.
    throw internalError("unsupported session type " + type);
}

} // namespace ContainerPlugin
