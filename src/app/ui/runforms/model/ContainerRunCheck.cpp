/*
 * Works out the messages for the whole container run form, and whether they block the run, in one
 * pass over containerRunOptionFields(). An option's flag selects its value check, and its kind
 * decides how that is applied: to each entry, to one value, or to the network's three texts. The
 * messages are stored at the option's position in that table, which is also what optionIndex
 * returns, so a caller can get from a flag to its messages. blocksRun starts from the AWS choice
 * and, once true, stays true.
 */
#include "app/ui/runforms/model/ContainerRunCheck.h"

#include "app/base/TextPattern.h"
#include "app/base/UnicodeText.h"
#include "app/ui/runforms/model/ContainerRunValidation.h"
#include "app/ui/text/IcuPattern.h"
#include "app/ui/text/NumberCharacter.h"

#include <stdexcept>

namespace pallinor {

namespace {

using Kind = ContainerRunOptionField::Kind;

ValidationMessage validateUser(std::string_view value) {
    // Static, so the pattern is compiled on the first call and reused by later checks. "app:1000"
    // and "1000:1000" pass; "app:staff" fails, as the part after the colon takes digits only.
    static const TextPattern user(re2PatternFromICU("^([A-Za-z_][A-Za-z0-9_.-]*|\\d+)(:\\d+)?$"));
    if (user.matchesWhole(value)) {
        return std::nullopt;
    }
    return std::string("Use name or uid, optionally followed by :gid.");
}

ValidationMessage validateGID(std::string_view value) {
    if (consistsOfNumberCharacters(value)) {
        return std::nullopt;
    }
    return std::string("GID must be numeric.");
}

ValidationMessage validateName(std::string_view value) {
    // The first character has a narrower set than the rest: "web-1" passes, while "-web" and
    // ".web" fail.
    static const TextPattern name(re2PatternFromICU("^[A-Za-z0-9][A-Za-z0-9_.-]*$"));
    if (name.matchesWhole(value)) {
        return std::nullopt;
    }
    return std::string("Use letters, numbers, dots, underscores, or hyphens.");
}

ValidationMessage validateMAC(std::string_view value) {
    // Five pairs each followed by a colon, then one without, make exactly six. Hex digits of
    // either case pass; hyphens between the pairs do not.
    static const TextPattern mac(re2PatternFromICU("^([0-9A-Fa-f]{2}:){5}[0-9A-Fa-f]{2}$"));
    if (mac.matchesWhole(value)) {
        return std::nullopt;
    }
    return std::string("MAC must use XX:XX:XX:XX:XX:XX.");
}

// The value check of each option that has one; every other option is unchecked.
ValueValidator validatorFor(std::string_view flag) {
    using namespace ContainerRunValidation;
    struct Rule {
        std::string_view flag;
        ValueValidator validator;
    };
    // Each flag must be spelled as in the option table: a flag that matches no rule here leaves
    // its option unchecked, with no error to show it.
    static constexpr Rule rules[] = {
        {"--user", validateUser},       {"--gid", validateGID},         {"--ulimit", validateUlimit},
        {"--cpus", validateCPUs},       {"--memory", validateSize},     {"--dns", validateIPAddress},
        {"--label", validateLabel},     {"--mount", validateMount},     {"--name", validateName},
        {"--network", validateNetwork}, {"--publish", validatePublish}, {"--publish-socket", validatePublishSocket},
        {"--shm-size", validateSize},   {"--volume", validateVolume},
    };
    for (const Rule& rule : rules) {
        if (rule.flag == flag) {
            return rule.validator;
        }
    }
    // A single option is tested for this null before its check is called. The network case makes
    // no such test, so its flag must keep a rule above.
    return nullptr;
}

// None while off, "Value required" for a blank value, else the check of the trimmed value.
ValidationMessage checkSingle(bool enabled, const std::string& value, ValueValidator validator) {
    // Tested before the text, because a switched-off option keeps its old value, and that value
    // must not block the run.
    if (!enabled) {
        return std::nullopt;
    }
    const std::string trimmed = trimmingWhitespaceAndNewlines(value);
    if (trimmed.empty()) {
        return std::string("Value required");
    }
    return validator(trimmed);
}

// The optional modifiers: nothing while off or blank.
ValidationMessage checkModifier(bool enabled, const std::string& value, ValueValidator validator) {
    const std::string trimmed = trimmingWhitespaceAndNewlines(value);
    if (!enabled || trimmed.empty()) {
        return std::nullopt;
    }
    return validator(trimmed);
}

} // namespace

std::size_t optionIndex(std::string_view flag) {
    const auto fields = containerRunOptionFields();
    for (std::size_t index = 0; index < fields.size(); ++index) {
        if (fields[index].flag == flag) {
            return index;
        }
    }
    // Throws because no number could stand for an unknown flag: it would point at another option's
    // messages or past the end.
    throw std::out_of_range("no container run option " + std::string(flag));
}

ContainerRunCheck checkContainerRun(const ContainerRunOptions& options, bool awsChoiceIncomplete) {
    ContainerRunCheck check;
    check.blocksRun = awsChoiceIncomplete;
    const auto fields = containerRunOptionFields();
    for (std::size_t index = 0; index < fields.size(); ++index) {
        const ContainerRunOptionField& field = fields[index];
        const bool enabled = options.*field.enabled;
        const ValueValidator validator = validatorFor(field.flag);
        // Bound by the table index, so the result needs a place for each option in the table. A
        // bare flag leaves its place as it was created.
        ValidationMessages& messages = check.messages[index];
        switch (field.kind) {
        case Kind::bare:
            break;
        case Kind::repeatable:
            messages = ContainerRunValidation::validateList(enabled, options.*field.values, validator);
            // The messages of a repeatable option without a validator never count towards
            // blocking.
            check.blocksRun = check.blocksRun || (validator != nullptr && holdsMessage(messages));
            break;
        case Kind::single:
            if (validator != nullptr) {
                messages = {checkSingle(enabled, options.*field.value, validator)};
                check.blocksRun = check.blocksRun || holdsMessage(messages);
            } else {
                // One empty slot, as for a checked option that passes, so the row gets one message
                // per field either way.
                messages = {std::nullopt};
            }
            break;
        case Kind::network:
            // NetworkOptionRow takes the messages by position, so another order would put them
            // under the wrong fields. A blank network name gives "Value required", while a blank
            // MAC or MTU passes; a bad value in one of the three is enough to block the run.
            messages = {checkSingle(enabled, options.networkValue, validator),
                        checkModifier(enabled, options.networkMacValue, validateMAC),
                        checkModifier(enabled, options.networkMTUValue, ContainerRunValidation::validateMTU)};
            check.blocksRun = check.blocksRun || holdsMessage(messages);
            break;
        }
    }
    return check;
}

} // namespace pallinor
