// DockerRunValueParsers: the conversions from the Docker run form's texts to Docker Engine values, one per
// option syntax. Each takes one text and gives the value, or nothing when the text is not usable; none throws
// and none reports to the user (the form's checks run these same conversions to tell the user). Only the file
// reader has a side effect: it reads the file and logs one line when it cannot.
// Text rules: whole numbers are parseDecimalInteger's (a sign, ASCII digits, 64 bits); decimal text is one C
// library floating-point number in the C locale, with no leading white space and nothing left over, whatever
// locale the process runs in. Pure otherwise; safe from any thread.
//   DockerRunValueParsers::parseSizeToBytes("512m");           // 536870912
//   DockerRunValueParsers::parseDurationToNanoseconds("1.5m"); // 90000000000
#pragma once

#include "app/base/Json.h"
#include "app/log/Logger.h"
#include "app/model/Environment.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pallinor::DockerRunValueParsers {

std::optional<double> parseDecimalText(std::string_view text);

// A saved variable as an "Env" entry: the trimmed key, "=" and the value as stored; a key-only variable takes
// the value of this process's own environment, or stands alone when it has none. Nothing for a blank key.
std::optional<std::string> formattedEnvEntry(const EnvVarItemData& item);

// Each trimmed, non-empty row that holds "=" stores what follows its first "=" under what precedes it (either may
// be empty), replacing what `into` (an object) held; nothing while not enabled.
void mergeKeyValues(const std::vector<std::string>& rows, bool enabled, Json& into);

// The key=value lines of a UTF-8 file in file order: each line trimmed of blanks, empty and "#" lines and lines
// without "=" skipped. A file that cannot be read as UTF-8 gives nothing and the line
// "[DockerRunOptions] Failed to read file at <path>".
std::vector<std::pair<std::string, std::string>> readKeyValueLines(const std::string& path, Logger& logger);
// True when the file can be read as UTF-8 text: what readKeyValueLines needs, without reading it twice for a
// file that has not changed (the answer is kept by path, size and modification time).
bool isReadableTextFile(const std::string& path);

struct PortProtocol {
    std::string port;
    std::string proto;
};
// "53/udp"; a missing protocol is "tcp". Leading "/" are ignored; nothing when only they remain.
std::optional<PortProtocol> splitPortProtocol(std::string_view text);

struct PublishedPort {
    std::string containerPort;
    std::string proto;
    std::optional<std::string> hostIP;
    std::optional<std::string> hostPort;
};
// "[host-ip:][host-port:]container-port[/protocol]"; nothing when the container port is empty. More than three
// ":"-pieces give neither host address nor host port.
std::optional<PublishedPort> parsePublish(std::string_view text);

// The engine's records, or nothing. A mount needs "type" and a target; a ulimit "name=soft[:hard]"; a device
// "host:container[:permissions]"; a path-and-value pair "path:whole-number" under `valueKey`; a byte rate
// "path:size" under "Rate".
std::optional<Json> parseMount(std::string_view text);
std::optional<Json> parseUlimit(std::string_view text);
std::optional<Json> parseDevice(std::string_view text);
std::optional<Json> parsePathValuePair(std::string_view text, const char* valueKey);
std::optional<Json> parseByteRate(std::string_view text);

// A whole number, optionally followed by K, M, G, T or P (any case; whatever follows the unit letter is not
// read); nothing for a fraction, another letter or a product beyond 64 bits.
std::optional<std::int64_t> parseSizeToBytes(std::string_view text);
// Decimal text followed by "ms", "s", "m" or "h" (seconds without one), truncated to nanoseconds; nothing when
// the product is not finite or beyond 64 bits.
std::optional<std::int64_t> parseDurationToNanoseconds(std::string_view text);
// `--cpus` as nanoCPUs: decimal text times 10^9, truncated; nothing beyond 64 bits.
std::optional<std::int64_t> parseNanoCpus(std::string_view text);
// `--gpus`: -1 for "all", else a whole number.
std::optional<std::int64_t> parseGPUCount(std::string_view text);
// `--restart` as "Name" and, for a whole-number count after the first ":", "MaximumRetryCount"; nothing for
// "no" and for a text without a name.
std::optional<Json> parseRestartPolicy(std::string_view text);

} // namespace pallinor::DockerRunValueParsers
