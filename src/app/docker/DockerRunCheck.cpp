/*
 * Works out all the messages of the run form in one pass over the option table. Each row names,
 * through member pointers, the fields of the options it governs, so this loop needs no code per
 * flag and a new row is checked as soon as it is added. The result's messages stand in table
 * order, one entry per row.
 */
#include "app/docker/DockerRunCheck.h"

#include "app/base/UnicodeText.h"
#include "app/docker/DockerRunOptionTable.h"

#include <algorithm>

namespace pallinor {

DockerRunCheck checkDockerRun(const DockerRunOptions& options) {
    DockerRunCheck check;
    check.messages.reserve(dockerRunOptionTable().size());
    for (const DockerRunOptionSpec& option : dockerRunOptionTable()) {
        const bool enabled = options.*option.enabled;
        ValidationMessages messages;
        // Tells whether a message from this row may block Run at all; a row without a check
        // function can show a message but never blocks.
        bool checked = option.check != nullptr;
        if (option.kind == DockerRunOptionKind::list) {
            const std::vector<std::string>& values = options.*option.values;
            messages = validateList(enabled, values, option.check);
            // A list of blank entries only asks for a value: the body drops nothing of it, so Run stays possible.
            const auto blank = [](const std::string& value) {
                return trimmingWhitespaceAndNewlines(value).empty();
            };
            // all_of is true for an empty list too, so an enabled option with no entries leaves
            // Run possible, just as one with only blank entries does. One filled entry, as in {"",
            // "x"}, makes every message of the list count again.
            checked = checked && !std::ranges::all_of(values, blank);
        } else if (option.kind == DockerRunOptionKind::single) {
            // The slot exists even when the option is off, so a reader can use index 0 of any
            // single-value row without testing the size.
            messages.resize(1);
            if (enabled && option.check != nullptr) {
                const std::string trimmed = trimmingWhitespaceAndNewlines(options.*option.value);
                // The check gets the trimmed text and never a blank one. Unlike a blank list, a
                // blank single value with a check does block Run, because checked stays true.
                messages[0] = trimmed.empty() ? ValidationMessage("Value required") : option.check(trimmed);
            }
        }
        // Must come before the move below, which empties messages. With --cpus on and "1.5" the
        // check's message sets blocksRun, and no later row can clear it.
        check.blocksRun = check.blocksRun || (checked && holdsMessage(messages));
        check.messages.push_back(std::move(messages));
    }
    return check;
}

} // namespace pallinor
