#include "app/docker/DockerRunCheck.h"

#include "app/base/UnicodeText.h"
#include "app/docker/DockerRunOptionTable.h"

namespace pallinor {

DockerRunCheck checkDockerRun(const DockerRunOptions& options) {
    DockerRunCheck check;
    check.messages.reserve(dockerRunOptionTable().size());
    for (const DockerRunOptionSpec& option : dockerRunOptionTable()) {
        const bool enabled = options.*option.enabled;
        ValidationMessages messages;
        if (option.kind == DockerRunOptionKind::list) {
            messages = validateList(enabled, options.*option.values, option.check);
        } else if (option.kind == DockerRunOptionKind::single) {
            messages.resize(1);
            if (enabled && option.check != nullptr) {
                const std::string trimmed = trimmingWhitespaceAndNewlines(options.*option.value);
                messages[0] = trimmed.empty() ? ValidationMessage("Value required") : option.check(trimmed);
            }
        }
        check.blocksRun = check.blocksRun || (option.check != nullptr && holdsMessage(messages));
        check.messages.push_back(std::move(messages));
    }
    return check;
}

} // namespace pallinor
