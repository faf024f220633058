// ServedRoute: wraps a fake route's handler so that every request is first written to the request log
// (S/requests.jsonl) and then meets the first fault rule of S/faults.json that names its service and route (a
// rule without "service" or "route" matches any). A rule may hold, applied in this order:
//   "delayMs": n                           wait n ms on the services' clock (the manual clock in process)
//   "noReply": true                        answer never; the request ends when its client goes
//   "closeConnection": true                close the client's connection instead of answering
//   "error": {"code": c, "message": m}     an error reply
//   "omit": [keys]                         leave these keys out of the route's reply
//   "set": {key: {"type": t, "value": v}}  put this value under the key (malformed JSON is a data value that does
//                                          not parse, a wrong type any other type)
//   "lateProgress": text                   once the route has answered, one more progress batch, setDescription
//                                          text, goes to the request's endpoint from another thread: it may reach
//                                          the client after the reply, as a real service's late progress may
//   "once": true                           the rule is taken once
#pragma once

#include "FakeServices.h"

#include "ContainerXPC/XPCServer.h"

#include <string>

namespace fakeservices {

ContainerXPC::RouteHandler servedRoute(std::string service, std::string route, ContainerXPC::RouteHandler handler,
                                       FakeServices& services);

} // namespace fakeservices
