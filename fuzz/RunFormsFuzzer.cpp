// The run form's Qt-free part on any typed values: every option's enabled flag and text come from the input (one
// line per option of the table, a first byte whose low bit enables it, tabs between the entries of a list and
// between the network's name, MAC and MTU). The check never fails and gives each option its number of messages;
// the argument words are the enabled options' flags in table order, each value trimmed and non-blank; every
// value validator takes any text; the pickers' choices list no text twice.
#include "FuzzInput.h"

#include "app/base/UnicodeText.h"
#include "app/ui/runforms/model/ContainerRunCheck.h"
#include "app/ui/runforms/model/ContainerRunValidation.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace pallinor;
using Kind = ContainerRunOptionField::Kind;

// The option lists own their strings, so each view that split gives is copied here.
std::vector<std::string> entries(std::string_view text) {
    std::vector<std::string> values;
    for (const std::string_view entry : fuzz::Input::split(text, '\t')) {
        values.emplace_back(entry);
    }
    return values;
}

// Line n of the input fills field n of the option table through the field's member pointers. For a
// repeatable field the line "1a", tab, "b" enables it, since '1' is 0x31 with its low bit set, and
// stores the values "a" and "b"; starting with '0' (0x30), it stores the same values but leaves
// the option disabled.
ContainerRunOptions optionsFrom(const std::vector<std::string_view>& lines) {
    ContainerRunOptions options;
    const auto fields = containerRunOptionFields();
    // Fields without a line keep their default values, and lines past the last field set no
    // option.
    for (std::size_t index = 0; index < fields.size() && index < lines.size(); ++index) {
        const ContainerRunOptionField& field = fields[index];
        const std::string_view line = lines[index];
        options.*field.enabled = !line.empty() && (static_cast<unsigned char>(line.front()) & 1U) != 0;
        // An empty line is passed on as it is, because substr(1) on an empty view throws.
        const std::string_view text = line.empty() ? line : line.substr(1);
        switch (field.kind) {
        case Kind::single:
            options.*field.value = std::string(text);
            break;
        case Kind::repeatable:
            options.*field.values = entries(text);
            break;
        case Kind::network: {
            // Reading parts[0] needs split to give at least one piece, also for an empty text. A
            // missing MAC or MTU becomes empty, and pieces after the third are ignored.
            const std::vector<std::string> parts = entries(text);
            options.networkValue = parts[0];
            options.networkMacValue = parts.size() > 1 ? parts[1] : "";
            options.networkMTUValue = parts.size() > 2 ? parts[2] : "";
            break;
        }
        case Kind::bare:
            break;
        }
    }
    return options;
}

// The enabled flag plays no part in the count, so a disabled option has as many messages as an
// enabled one. A repeatable option has one per entry, and the network has one each for its name,
// MAC and MTU.
std::size_t expectedMessages(const ContainerRunOptions& options, const ContainerRunOptionField& field) {
    switch (field.kind) {
    case Kind::single:
        return 1;
    case Kind::repeatable:
        return (options.*field.values).size();
    case Kind::network:
        return 3;
    case Kind::bare:
        break;
    }
    return 0;
}

// Walks the words as flags, each followed by one value unless its option is bare.
void checkArguments(const ContainerRunOptions& options, const std::vector<std::string>& arguments) {
    const auto fields = containerRunOptionFields();
    std::size_t lastField = 0;
    for (std::size_t word = 0; word < arguments.size(); ++word) {
        // The search starts at the last matched field, not after it, so a repeatable flag may come
        // again. Fields 2, 2, 5 pass; 5 followed by 2 finds nothing and fails the check.
        const auto found =
            std::find_if(fields.begin() + static_cast<std::ptrdiff_t>(lastField), fields.end(),
                         [&](const ContainerRunOptionField& field) { return arguments[word] == field.flag; });
        fuzz::check(found != fields.end(), "an argument word that is no flag, or a flag out of table order");
        fuzz::check(options.*found->enabled, "a disabled option reached the arguments");
        lastField = static_cast<std::size_t>(found - fields.begin());
        if (found->kind == Kind::bare) {
            continue;
        }
        // Stepping over the value here keeps a value that looks like a flag from being matched as
        // one.
        ++word;
        fuzz::check(word < arguments.size(), "a flag without its value");
        const std::string& value = arguments[word];
        fuzz::check(!value.empty() && trimmingWhitespaceAndNewlines(value) == value, "an untrimmed or blank value");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::Input input(data, size);
    const std::vector<std::string_view> lines = input.pieces('\n');
    const ContainerRunOptions options = optionsFrom(lines);

    const ContainerRunCheck check = checkContainerRun(options, input.choice(2) == 1);
    const auto fields = containerRunOptionFields();
    for (std::size_t index = 0; index < fields.size(); ++index) {
        // The messages share the table's index, so entry n belongs to field n.
        fuzz::check(check.messages[index].size() == expectedMessages(options, fields[index]),
                    "an option with the wrong number of messages");
    }
    // This is the same choice that went into the check above. With 1 the run must be blocked
    // whatever the options hold; with 0 either result is accepted.
    fuzz::check(input.choice(2) == 0 || check.blocksRun, "an incomplete AWS choice left Run enabled");
    checkArguments(options, options.makeArguments());

    using namespace ContainerRunValidation;
    // The validators get each line whole, with its enabling byte, and regardless of which option
    // the line was meant for.
    for (const std::string_view line : lines) {
        for (const ValueValidator validator :
             {validateUlimit, validateCPUs, validateSize, validateIPAddress, validateLabel, validateMount,
              validateNetwork, validateMTU, validateVolume, validatePublish, validatePublishSocket}) {
            const ValidationMessage message = validator(line);
            fuzz::check(!message || !message->empty(), "an empty validation message");
        }
    }

    // A set drops duplicates, so the two sizes match only if no text occurs twice.
    const std::vector<std::string> choices = availableOptions(options.envValues, options.labelValues);
    fuzz::check(std::set<std::string>(choices.begin(), choices.end()).size() == choices.size(),
                "a picker lists a text twice");
    return 0;
}
