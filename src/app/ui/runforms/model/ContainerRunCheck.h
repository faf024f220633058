// ContainerRunCheck: every message of the run form worked out at once from its options, in the order of the
// option table, and whether they keep Run disabled. Pure; the form calls it on every edit.
//   ContainerRunOptions options;
//   options.dnsEnabled = true;
//   const ContainerRunCheck check = checkContainerRun(options, false);
//   check.messages[optionIndex("--dns")];   // {"Value required"}; check.blocksRun is true
#pragma once

#include "app/model/FormValidation.h"
#include "app/ui/runforms/model/ContainerRunOptions.h"

#include <array>
#include <string_view>

namespace pallinor {

struct ContainerRunCheck {
    // Per option of containerRunOptionFields(): one message per entry of a repeatable option, one for a single
    // value, three for `--network` (name, MAC, MTU), none for a bare flag.
    std::array<ValidationMessages, 39> messages;
    // A counted message is present, or the AWS choice is incomplete. The "Value required" of the lists without a
    // value check is shown but does not count.
    bool blocksRun = false;
};

// `awsChoiceIncomplete` is the AWS block's rule, worked out by the caller.
ContainerRunCheck checkContainerRun(const ContainerRunOptions& options, bool awsChoiceIncomplete);

// The position of an option in containerRunOptionFields(), by its flag word; throws std::out_of_range for a
// flag that is not in the table.
std::size_t optionIndex(std::string_view flag);

} // namespace pallinor
