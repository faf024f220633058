/*
 * Asks the engine for its system information and its past events, and converts event timestamps
 * between text and time points. fetchSystemEvents parses the start, sends it with the present
 * moment as a bounded window, and returns one formatted line per parsed event. The text form
 * carries no zone and is read and written as local time.
 */
#include "app/docker/DockerRows.h"
#include "app/docker/DockerSocket.h"
#include "app/docker/DockerSocketError.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace pallinor {

DockerInfoPayload DockerSocket::fetchInfo() {
    return unversionedFirst("/info",
                            [this](const std::string& path) { return requestDecodable<DockerInfoPayload>(path); });
}

DockerPluginSnapshot DockerSocket::fetchPlugins() {
    return fetchInfo().plugins;
}

std::optional<std::chrono::system_clock::time_point> DockerSocket::parseEventsTimestamp(const std::string& text) {
    std::tm fields{};
    int consumed = 0;
    // %n stores how many characters were read and does not count towards the 6, so 19 here means
    // that nothing trails the seconds.
    if (text.size() != 19 ||
        std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &fields.tm_year, &fields.tm_mon, &fields.tm_mday,
                    &fields.tm_hour, &fields.tm_min, &fields.tm_sec, &consumed) != 6 ||
        consumed != 19 || text[4] != '-' || text[7] != '-' || text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    // %d also takes blanks and signs, so " 1" or "+1" would pass as an hour; only digits may stand
    // in these 14 places.
    for (const std::size_t digit : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18}) {
        if (text[digit] < '0' || text[digit] > '9') {
            return std::nullopt;
        }
    }
    if (fields.tm_mon < 1 || fields.tm_mon > 12 || fields.tm_mday < 1 || fields.tm_mday > 31 || fields.tm_hour > 23 ||
        fields.tm_min > 59 || fields.tm_sec > 60) {
        return std::nullopt;
    }
    // tm counts years from 1900 and months from 0: 2024-03 becomes 124 and 2.
    fields.tm_year -= 1900;
    fields.tm_mon -= 1;
    // A negative value lets mktime work out whether daylight saving time applies at that local
    // time.
    fields.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&fields);
    if (seconds == static_cast<std::time_t>(-1)) {
        return std::nullopt;
    }
    return std::chrono::system_clock::from_time_t(seconds);
}

std::string DockerSocket::formatEventsTimestamp(std::chrono::system_clock::time_point instant) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(instant);
    std::tm fields{};
    localtime_r(&seconds, &fields);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S", &fields);
    return text;
}

std::vector<std::string> DockerSocket::fetchSystemEvents(const std::optional<std::string>& since) {
    const auto wholeSeconds = [](std::chrono::system_clock::time_point instant) {
        return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(instant.time_since_epoch()).count());
    };
    std::string path = "/v1.40/events?";
    if (since && !since->empty()) {
        const auto start = parseEventsTimestamp(*since);
        if (!start) {
            throw DockerSocketError::requestFailed("Could not parse since timestamp \"" + *since + "\"");
        }
        path += "since=" + wholeSeconds(*start) + "&";
    }
    // Without an end the engine would keep the reply open for new events, and send returns only
    // once the whole reply is in.
    path += "until=" + wholeSeconds(std::chrono::system_clock::now());
    const DockerTransportReply reply = requireStatus(send("GET", path));
    std::vector<std::string> lines;
    for (const Json& event : parseEvents(reply.data)) {
        lines.push_back(formatEvent(event));
    }
    return lines;
}

} // namespace pallinor
