/*
 * Answers questions about AWS credentials and identities by running the AWS command line tool and
 * decoding what it prints. The public calls go through runAWS, which picks how to launch the tool,
 * turns a non-zero exit code into an AWSProxyError and returns standard output. Credentials and
 * identities are then parsed from JSON, while the login discards its output. version() alone turns
 * failures into an empty result. Checking explicit keys needs an environment of its own, built
 * from a copy of this process's variables.
 */
#include "app/aws/AWSCLIResolver.h"

#include "app/aws/AWSDateCoding.h"
#include "app/aws/AWSProxyError.h"
#include "app/base/JsonReader.h"
#include "app/base/UnicodeText.h"
#include "app/base/Utf8.h"
#include "app/process/StreamingProcess.h"

#include <condition_variable>
#include <mutex>

// POSIX defines this array but leaves its declaration to the program.
extern char** environ;

namespace pallinor {
namespace {

// Turns the callback-driven process into a blocking call: the callbacks fill a shared record, and
// this thread sleeps until the exit code appears in it.
CLICommandResult runStoppable(const std::string& path, const std::vector<std::string>& arguments,
                              std::stop_token stop) {
    struct Collected {
        std::mutex mutex;
        std::condition_variable exited;
        std::string output;
        std::string error;
        std::optional<std::int32_t> exitCode;
    };
    // Shared with both callbacks, so the record stays valid for as long as either of them exists.
    auto collected = std::make_shared<Collected>();
    const std::shared_ptr<StreamingProcess> process = StreamingProcess::start(
        StreamingProcess::Command{path, arguments},
        [collected](StreamingProcess::Output stream, std::string_view bytes) {
            const std::lock_guard lock(collected->mutex);
            (stream == StreamingProcess::Output::standardOutput ? collected->output : collected->error).append(bytes);
        },
        [collected](std::int32_t exitCode) {
            const std::lock_guard lock(collected->mutex);
            collected->exitCode = exitCode;
            collected->exited.notify_all();
        });
    // If stop was already requested, this runs terminate() at once on this thread, so it must come
    // before the mutex is taken: the exit callback needs that mutex.
    const std::stop_callback terminateOnStop(stop, [process] { process->terminate(); });
    std::unique_lock lock(collected->mutex);
    // The predicate also covers a process that exited before the wait began, whose notification
    // would otherwise be missed.
    collected->exited.wait(lock, [&] { return collected->exitCode.has_value(); });
    // A requested stop wins over the exit code, so even a command that ended with 0 is reported as
    // stopped.
    if (stop.stop_requested()) {
        throw AWSProxyError(AWSProxyError::Case::commandFailed, "AWS CLI was stopped.");
    }
    // Decoding waits for the whole output because a chunk may end in the middle of a multi-byte
    // character.
    return CLICommandResult{decodeUtf8Lossy(collected->output), decodeUtf8Lossy(collected->error),
                            *collected->exitCode};
}

} // namespace

std::string AWSCLIResolver::runAWS(const std::vector<std::string>& arguments,
                                   const std::optional<std::map<std::string, std::string>>& environment,
                                   std::stop_token stop) const {
    // The stoppable launch takes no environment, so it is used just when the token can be stopped
    // and no environment is given; otherwise the runner is used and the token is not consulted.
    const CLICommandResult result =
        stop.stop_possible() && !environment
            ? runStoppable(awsCLIPath, arguments, stop)
            : processRunner->run(awsCLIPath, arguments, environment, std::nullopt, std::nullopt);
    if (result.exitCode != 0) {
        // The tool's own error text becomes the message; if it is blank after trimming, a fixed
        // text stands in.
        std::string message = trimmingWhitespaceAndNewlines(result.stderr);
        throw AWSProxyError(AWSProxyError::Case::commandFailed, message.empty() ? "AWS CLI failed." : message);
    }
    return result.stdout;
}

AWSCredentialSet AWSCLIResolver::resolveCredentials(const std::string& profile, std::stop_token stop) const {
    const Json output = parseJson(
        runAWS({"configure", "export-credentials", "--profile", profile, "--format", "process"}, std::nullopt, stop));
    const ObjectReader reader(output);
    std::optional<Date> expiration;
    // Long-lived keys have neither an expiration nor a session token, so both may be absent.
    if (const std::optional<ValueReader> value = reader.optional<ValueReader>("Expiration")) {
        expiration = readAWSDate(*value);
    }
    return AWSCredentialSet{reader.required<std::string>("AccessKeyId"),
                            reader.required<std::string>("SecretAccessKey"),
                            reader.optional<std::string>("SessionToken"), expiration};
}

namespace {

AWSIdentity decodeIdentity(const std::string& bytes) {
    const Json output = parseJson(bytes);
    const ObjectReader reader(output);
    return AWSIdentity{reader.required<std::string>("Account"), reader.required<std::string>("Arn"),
                       reader.optional<std::string>("UserId")};
}

} // namespace

AWSIdentity AWSCLIResolver::identity(const std::string& profile) const {
    return decodeIdentity(
        runAWS({"sts", "get-caller-identity", "--profile", profile, "--output", "json"}, std::nullopt));
}

// The keys travel in the child's environment, not in its arguments, and no profile is named, so
// the answer describes these keys.
AWSIdentity AWSCLIResolver::identity(const std::string& accessKeyId, const std::string& secretAccessKey,
                                     const std::optional<std::string>& sessionToken) const {
    return decodeIdentity(
        runAWS({"sts", "get-caller-identity", "--output", "json"},
               staticKeyEnvironment(processEnvironment(), accessKeyId, secretAccessKey, sessionToken)));
}

void AWSCLIResolver::ssoLogin(const std::string& profile) const {
    runAWS({"sso", "login", "--profile", profile}, std::nullopt);
}

std::optional<std::string> AWSCLIResolver::version() const {
    try {
        const std::string output = runAWS({"--version"}, std::nullopt);
        // The runner repairs bad UTF-8; a repaired text is not the command's own version text.
        if (output.find(replacementCharacter) != std::string::npos) {
            return std::nullopt;
        }
        return trimmingWhitespaceAndNewlines(output);
    } catch (...) {
        return std::nullopt;
    }
}

std::map<std::string, std::string>
AWSCLIResolver::staticKeyEnvironment(std::map<std::string, std::string> inherited, const std::string& accessKeyId,
                                     const std::string& secretAccessKey,
                                     const std::optional<std::string>& sessionToken) {
    // The copy is edited while the region lookups below keep reading the untouched `inherited`.
    std::map<std::string, std::string> environment = inherited;
    environment["AWS_ACCESS_KEY_ID"] = accessKeyId;
    environment["AWS_SECRET_ACCESS_KEY"] = secretAccessKey;
    if (sessionToken && !sessionToken->empty()) {
        environment["AWS_SESSION_TOKEN"] = *sessionToken;
    } else {
        // An inherited token belongs to other keys, and AWS would reject it in combination with
        // these.
        environment.erase("AWS_SESSION_TOKEN");
    }
    // The first variable present wins, even if its value is empty. With AWS_REGION=eu-west-1
    // alone, AWS_DEFAULT_REGION becomes eu-west-1; with neither set it is us-east-1.
    if (const auto region = inherited.find("AWS_DEFAULT_REGION"); region != inherited.end()) {
        environment["AWS_DEFAULT_REGION"] = region->second;
    } else if (const auto fallback = inherited.find("AWS_REGION"); fallback != inherited.end()) {
        environment["AWS_DEFAULT_REGION"] = fallback->second;
    } else {
        environment["AWS_DEFAULT_REGION"] = "us-east-1";
    }
    // A profile selected in the parent's environment must not compete with the explicit keys.
    environment.erase("AWS_PROFILE");
    return environment;
}

std::map<std::string, std::string> AWSCLIResolver::processEnvironment() {
    std::map<std::string, std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        // Splitting at the first equals sign keeps later ones in the value: "A=b=c" gives A the
        // value "b=c". Entries without one are skipped, and for a repeated name emplace keeps the
        // first.
        const std::size_t equals = text.find('=');
        if (equals != std::string_view::npos) {
            environment.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
        }
    }
    return environment;
}

} // namespace pallinor
