/*
 * Wraps a route handler so that each request is logged and may then be changed by one fault rule.
 * Without a matching rule the handler's reply passes through untouched. With one, the rule can
 * delay the request, end it before the handler runs, or let the handler run and then edit its
 * reply. The log entry and the choice of rule share one opening of the state, which is released
 * before any waiting or handling.
 */
#include "ServedRoute.h"

#include "RequestValues.h"

#include "ContainerXPC/Transport/Connection.h"
#include "Services/ContainerAPIService/Client/ProgressUpdateService.h"

namespace fakeservices {
namespace {

using ContainerXPC::XPCMessage;
using ContainerXPC::XPCServerSession;

bool names(const Json& rule, const char* key, const std::string& value) {
    return !rule.contains(key) || rule[key] == value;
}

void waitForTheClientToGo(std::stop_token clientGone) {
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    // The predicate is always false and nothing notifies, so only a stop request ends the wait, at
    // once if it was made already.
    never.wait(lock, clientGone, [] { return false; });
}

// Copies the handler's entries into a fresh reply, minus the omitted ones, and then applies "set".
// A key named in both therefore ends up with the value from "set".
XPCMessage amended(const XPCMessage& request, const XPCMessage& reply, const Json& rule) {
    XPCMessage changed = request.reply();
    Object target = changed.underlying();
    for (const auto& [key, value] : reply.underlying().entries()) {
        const Json& omitted = rule.contains("omit") ? rule["omit"] : Json::array();
        if (std::find(omitted.begin(), omitted.end(), key) == omitted.end()) {
            target.set(key, value);
        }
    }
    if (rule.contains("set")) {
        for (const auto& [key, description] : rule["set"].items()) {
            target.set(key, valueFromDescription(description));
        }
    }
    return changed;
}

} // namespace

ContainerXPC::RouteHandler servedRoute(std::string service, std::string route, ContainerXPC::RouteHandler handler,
                                       FakeServices& services) {
    // The strings and the handler are moved into the closure, but services is held by reference
    // and must outlive it.
    return [service = std::move(service), route = std::move(route), handler = std::move(handler),
            &services](const XPCMessage& request, XPCServerSession& session, std::stop_token clientGone) {
        std::optional<Json> rule;
        {
            const auto state = services.openState();
            // Logged before a fault is taken, so requests that get no reply are on record too.
            state->appendRecord("requests.jsonl", requestRecord(service, request));
            rule = state->takeFault([&](const Json& candidate) {
                return names(candidate, "service", service) && names(candidate, "route", route);
            });
        }
        if (!rule) {
            return handler(request, session, clientGone);
        }
        if (rule->contains("delayMs")) {
            services.sleep(std::chrono::milliseconds((*rule)["delayMs"].get<std::int64_t>()), clientGone);
        }
        if (rule->value("noReply", false)) {
            waitForTheClientToGo(clientGone);
            return request.reply();
        }
        if (rule->value("closeConnection", false)) {
            if (const auto connection = request.underlying().receivedContext()->connection.lock()) {
                connection->cancel();
            }
            return request.reply();
        }
        if (rule->contains("error")) {
            const Json& error = (*rule)["error"];
            throw Cofferly::ContainerRuntimeError(Cofferly::codeFromName(error.value("code", "unknown")),
                                                  error.value("message", ""));
        }
        // The handler runs in full here, so its effects on the state remain even when the rule
        // strips its reply.
        XPCMessage reply = amended(request, handler(request, session, clientGone), *rule);
        if (rule->contains("lateProgress")) {
            std::shared_ptr<ContainerAPIClient::ProgressUpdateService> progress =
                ContainerAPIClient::ProgressUpdateService::fromMessage(request);
            // The task may run after this call has returned, so it owns its text and shares the
            // progress service instead of referring to the rule or the request.
            services.runBeside([progress, text = (*rule)["lateProgress"].get<std::string>()] {
                if (progress) {
                    progress->handler({TerminalProgress::ProgressUpdateEvent::setDescription(text)});
                }
            });
        }
        return reply;
    };
}

} // namespace fakeservices
