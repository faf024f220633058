// ContainerFixture: what the fake `container` keeps in its FakeState: the default fixture, the call log
// calls.jsonl and the fault rules matched by an argv prefix.
#pragma once

#include "state/FakeState.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fakecontainer {

using Json = pallinor::Json;
using fakestate::FakeState;

// The default fixture: running system, containers web and job, the images, network default, volume data,
// machine dev and one registry.
Json defaultFixture(const std::filesystem::path& directory);

void recordCall(FakeState& state, const std::vector<std::string>& argv,
                const std::optional<std::string>& standardInput);
// The first rule whose argvPrefix starts argv.
std::optional<Json> takeCommandFault(FakeState& state, const std::vector<std::string>& argv);

// 64 hexadecimal digits that depend only on the text.
std::string hex64(const std::string& text);
std::string nowISO8601();

} // namespace fakecontainer
