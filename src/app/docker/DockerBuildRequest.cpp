/*
 * Turns one set of build options into two forms: the path and query of the engine's build request,
 * and the matching docker command line. makeBuildPath collects plain key and value pairs, with
 * helpers converting paths, lists and sizes, and encodes the values in one last pass. It throws
 * when the Dockerfile lies outside the context or the shared memory size cannot be read. The
 * command form hands the options on in docker's own notation without checking them.
 */
#include "app/docker/DockerBuildRequest.h"

#include "app/base/FilePath.h"
#include "app/base/Json.h"
#include "app/base/UnicodeText.h"
#include "app/docker/DockerSocketError.h"
#include "app/docker/PercentEncoding.h"
#include "app/process/ShellWords.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

namespace pallinor {
namespace {

std::string joined(const std::vector<std::string>& items, std::string_view separator) {
    std::string text;
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (index > 0) {
            text.append(separator);
        }
        text.append(items[index]);
    }
    return text;
}

// Empty pieces are kept: "a,,b" gives three, and text without the separator gives one piece, the
// text itself.
std::vector<std::string> splitAt(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t end = text.find(separator); end != std::string_view::npos; end = text.find(separator, start)) {
        pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    pieces.emplace_back(text.substr(start));
    return pieces;
}

// std::map sorts the keys, and the compact dump keeps that order.
std::string compactSortedJson(const std::map<std::string, std::string>& values) {
    Json object = Json::object();
    for (const auto& [key, value] : values) {
        object[key] = value;
    }
    return dumpJson(object);
}

// An item without "=" is a destination folder: "out" becomes Type "local" with Attrs
// {"dest":"out"}. Otherwise "type=tar,dest=out.tar" becomes Type "tar" with Attrs
// {"dest":"out.tar"}.
Json outputEntry(const std::string& item) {
    Json attributes = Json::object();
    std::string type;
    if (item.find('=') == std::string::npos) {
        type = "local";
        attributes["dest"] = item;
    } else {
        for (const std::string& field : splitAt(item, ',')) {
            const std::size_t equals = field.find('=');
            // Without an "=" the position is npos, so the whole field becomes the key and its
            // value is empty. Keys are trimmed and lowercased, while values stay as typed and may
            // contain further "=" signs.
            const std::string key = lowercased(trimmingWhitespaceAndNewlines(field.substr(0, equals)));
            const std::string value = equals == std::string::npos ? std::string() : field.substr(equals + 1);
            if (key == "type") {
                type = value;
            } else if (!key.empty()) {
                attributes[key] = value;
            }
        }
    }
    Json entry = Json::object();
    entry["Type"] = type;
    entry["Attrs"] = attributes;
    return entry;
}

void addPair(std::vector<std::pair<std::string, std::string>>& pairs, std::string key, std::string value) {
    pairs.emplace_back(std::move(key), std::move(value));
}

} // namespace

// Compares path components, not text, so "/src/site2/Dockerfile" is not taken to lie inside
// "/src/site". "/src/site/docker/Dockerfile" in that context gives "docker/Dockerfile".
// Normalizing is lexical: ".." is resolved without following links on disk.
std::string dockerfileRelativePath(const std::string& dockerfilePath, const std::string& contextDirectoryPath) {
    const auto components = [](const std::string& path) {
        return FilePath(absoluteFilePath(trimmingWhitespaceAndNewlines(path))).lexicallyNormalized().components();
    };
    const std::vector<std::string> dockerfile = components(dockerfilePath);
    const std::vector<std::string> context = components(contextDirectoryPath);
    // The size test must come first, because std::equal reads as many components from the
    // Dockerfile's path as the context has.
    if (dockerfile.size() < context.size() || !std::equal(context.begin(), context.end(), dockerfile.begin())) {
        throw DockerSocketError::requestFailed("Dockerfile must be inside the selected build context.");
    }
    // Equal length after a matching prefix means that both paths are the same, so the usual name
    // at the context's root is used.
    if (dockerfile.size() == context.size()) {
        return "Dockerfile";
    }
    return joined(
        std::vector<std::string>(dockerfile.begin() + static_cast<std::ptrdiff_t>(context.size()), dockerfile.end()),
        "/");
}

// Splits at the first "=", so "A=b=c" gives A the value "b=c" and "A=" gives it an empty one.
// Items without "=" or without a key are skipped, and the last of several equal keys wins.
std::string jsonObjectParameter(const std::vector<std::string>& items) {
    std::map<std::string, std::string> values;
    for (const std::string& item : items) {
        const std::size_t equals = item.find('=');
        if (equals == std::string::npos || equals == 0) {
            continue;
        }
        values[item.substr(0, equals)] = item.substr(equals + 1);
    }
    return compactSortedJson(values);
}

std::string outputsParameter(const std::vector<std::string>& items) {
    Json entries = Json::array();
    for (const std::string& item : items) {
        entries.push_back(outputEntry(item));
    }
    return dumpJson(entries);
}

// Reads a number, at most one space and a unit in any case: "64m" gives 64 * 1048576 = 67108864,
// "1.5 kb" gives 1536. Nothing is returned for text that does not start with a digit, such as "-1"
// or ".5", or for an unknown unit.
std::optional<std::int64_t> parseMemoryBytes(const std::string& text) {
    const std::string trimmed = trimmingWhitespaceAndNewlines(text);
    std::size_t index = 0;
    while (index < trimmed.size() &&
           (std::isdigit(static_cast<unsigned char>(trimmed[index])) != 0 || (trimmed[index] == '.' && index > 0))) {
        ++index;
    }
    // Testing for 0 first keeps index - 1 in range; the second test refuses a number that ends in
    // a point, such as "5.".
    if (index == 0 || trimmed[index - 1] == '.') {
        return std::nullopt;
    }
    double number = 0;
    // from_chars ignores the locale, so the decimal separator is a point on every system.
    std::from_chars(trimmed.data(), trimmed.data() + index, number);
    std::string unit = lowercased(trimmed.substr(index));
    if (!unit.empty() && unit.front() == ' ') {
        unit.erase(0, 1);
    }
    // Each step is 1024, for "kb" as well as "kib".
    static const std::map<std::string, double> multipliers = {
        {"", 1.0},
        {"b", 1.0},
        {"k", 1024.0},
        {"kb", 1024.0},
        {"kib", 1024.0},
        {"m", 1024.0 * 1024},
        {"mb", 1024.0 * 1024},
        {"mib", 1024.0 * 1024},
        {"g", 1024.0 * 1024 * 1024},
        {"gb", 1024.0 * 1024 * 1024},
        {"gib", 1024.0 * 1024 * 1024},
    };
    const auto multiplier = multipliers.find(unit);
    if (multiplier == multipliers.end()) {
        return std::nullopt;
    }
    // Fractions of a byte are dropped: "1.5b" gives 1.
    const double bytes = std::floor(number * multiplier->second);
    // The largest int64 rounds up to 2^63 as a double, which no longer fits, so the comparison
    // includes equality. Converting such a value would be undefined behavior.
    if (bytes >= static_cast<double>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(bytes);
}

// Empty lists, blank texts and unset flags add no parameter, while "dockerfile", "rm" and
// "forcerm" are always present.
std::string makeBuildPath(const DockerBuildOptions& options) {
    std::vector<std::pair<std::string, std::string>> pairs;
    // The first step, so a Dockerfile outside the context throws before anything else is
    // converted.
    addPair(pairs, "dockerfile", dockerfileRelativePath(options.dockerfilePath, options.contextDirectoryPath));
    addPair(pairs, "rm", options.removeIntermediateContainers ? "1" : "0");
    addPair(pairs, "forcerm", options.forceRemoveIntermediateContainers ? "1" : "0");
    // Tags repeat the parameter, one "t" for each.
    for (const std::string& tag : options.tags) {
        addPair(pairs, "t", tag);
    }
    // The engine reads "cachefrom" and "outputs" as one JSON array each, not as repeated items.
    if (!options.cacheFrom.empty()) {
        addPair(pairs, "cachefrom", dumpJson(Json(options.cacheFrom)));
    }
    if (!options.outputs.empty()) {
        addPair(pairs, "outputs", outputsParameter(options.outputs));
    }
    for (const std::string& platform : options.platforms) {
        addPair(pairs, "platform", platform);
    }
    // Build arguments and labels each travel as one JSON object, so a key given twice is sent
    // once.
    if (!options.buildArgs.empty()) {
        addPair(pairs, "buildargs", jsonObjectParameter(options.buildArgs));
    }
    if (!options.labels.empty()) {
        addPair(pairs, "labels", jsonObjectParameter(options.labels));
    }
    if (!options.extraHosts.empty()) {
        addPair(pairs, "extrahosts", joined(options.extraHosts, ","));
    }
    // A target of only whitespace counts as not given.
    if (const auto target = trimmedNonEmpty(options.target)) {
        addPair(pairs, "target", *target);
    }
    if (const auto networkMode = trimmedNonEmpty(options.networkMode)) {
        addPair(pairs, "networkmode", *networkMode);
    }
    if (const auto shmSize = trimmedNonEmpty(options.shmSize)) {
        // The engine takes a number of bytes; "64m" would be refused with a 500.
        const std::optional<std::int64_t> bytes = parseMemoryBytes(*shmSize);
        if (!bytes) {
            throw DockerSocketError::requestFailed("Invalid shm size: " + *shmSize);
        }
        addPair(pairs, "shmsize", std::to_string(*bytes));
    }
    if (options.noCache) {
        addPair(pairs, "nocache", "1");
    }
    if (options.pull) {
        addPair(pairs, "pull", "1");
    }
    if (options.quiet) {
        addPair(pairs, "q", "1");
    }
    // The keys are fixed plain words, so only values are encoded. The pairs must hold raw text
    // until here, or a value would be encoded twice.
    std::string path = "/v1.40/build?";
    for (std::size_t index = 0; index < pairs.size(); ++index) {
        if (index > 0) {
            path.push_back('&');
        }
        path.append(pairs[index].first)
            .append("=")
            .append(percentEncode(pairs[index].second, PercentEncodingSet::buildQuery));
    }
    return path;
}

// Each flag and each value is a word of its own, so a value with spaces needs no quoting here.
std::vector<std::string> makeBuildCommandArguments(const DockerBuildOptions& options) {
    std::vector<std::string> words = {"build", "-f", options.dockerfilePath};
    const auto addEach = [&words](const char* flag, const std::vector<std::string>& items) {
        for (const std::string& item : items) {
            words.emplace_back(flag);
            words.push_back(item);
        }
    };
    addEach("-t", options.tags);
    addEach("--output", options.outputs);
    addEach("--build-arg", options.buildArgs);
    addEach("--label", options.labels);
    addEach("--platform", options.platforms);
    addEach("--cache-from", options.cacheFrom);
    addEach("--add-host", options.extraHosts);
    // The flag is added only together with a value; alone, it would take the next word as its
    // value.
    const auto addTrimmed = [&words](const char* flag, const std::optional<std::string>& value) {
        if (const auto trimmed = trimmedNonEmpty(value)) {
            words.emplace_back(flag);
            words.push_back(*trimmed);
        }
    };
    addTrimmed("--target", options.target);
    addTrimmed("--network", options.networkMode);
    // Passed on in the form "64m", because the docker command line converts the size itself.
    addTrimmed("--shm-size", options.shmSize);
    if (options.noCache) {
        words.emplace_back("--no-cache");
    }
    if (options.pull) {
        words.emplace_back("--pull");
    }
    if (options.quiet) {
        words.emplace_back("--quiet");
    }
    // Docker removes intermediate containers by default, so only the opposite choice needs a word.
    if (!options.removeIntermediateContainers) {
        words.emplace_back("--rm=false");
    }
    if (options.forceRemoveIntermediateContainers) {
        words.emplace_back("--force-rm");
    }
    // The context is docker's positional argument and goes after all the flags.
    words.push_back(options.contextDirectoryPath);
    return words;
}

// Built from the same word list, so the text shown cannot drift from the arguments.
std::string makeBuildCommandString(const DockerBuildOptions& options, const std::string& executablePath) {
    return executablePath + " " + joinShellWordsForDisplay(makeBuildCommandArguments(options));
}

} // namespace pallinor
