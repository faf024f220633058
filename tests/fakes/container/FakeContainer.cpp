// The fake `container` command line that the container-runtime tests run in place of Zivod's, which does not
// exist on Linux. It keeps its model in $FAKE_CONTAINER_STATE (see ContainerFixture.h), logs every call, applies the
// fault rules, and answers the subcommands the application sends with the JSON and texts described for them.
#include "ContainerFixture.h"
#include "FakeHost.h"

#include "app/base/TextPattern.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fakecontainer {

namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

// Ends the process on the spot, so neither the rest of the handler nor the release() at the end of
// main is reached. Being noreturn, it lets callers use a looked-up pointer after their null check.
[[noreturn]] void fail(int status, const std::string& message) {
    std::fputs((message + "\n").c_str(), stderr);
    std::exit(status);
}

// Status 64 sets a command the fake does not know apart from status 1, which the handlers use for
// a known command that fails.
[[noreturn]] void unknownCommand(const std::string& words) {
    fail(64, "Error: unknown command '" + words + "'");
}

[[noreturn]] void notFound(const std::string& kind, const std::string& id) {
    fail(1, "Error: " + kind + " '" + id + "' not found");
}

// Writes by length, so null bytes in a captured output pass through. The flush lets a reader on a
// pipe see each piece as it comes, which following a log and watching a build depend on.
void print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// `bytes` bytes of 64-byte lines ("........\n"), the last one shorter.
void printFiller(std::size_t bytes) {
    // 63 dots and a newline make 64 bytes. For 150 bytes the text is two whole lines and 22 dots
    // with no newline; for 0 it is empty.
    const std::string line = std::string(63, '.') + "\n";
    std::string text;
    text.reserve(bytes);
    while (text.size() < bytes) {
        text.append(line, 0, std::min(line.size(), bytes - text.size()));
    }
    print(text);
}

void printJson(const Json& value) {
    print(pallinor::dumpJson(value) + "\n");
}

// A file that cannot be opened reads as empty text. printLog relies on this for a log that does
// not exist yet.
std::string readFileText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The words after the subcommand: options with a value, flags, and the rest in order.
struct Parsed {
    // A multimap, because options such as --env or --label may be repeated; equal keys keep the
    // order in which they were added.
    std::multimap<std::string, std::string> values;
    std::set<std::string> flags;
    Words positional;

    bool has(const std::string& flag) const { return flags.count(flag) != 0; }
    // Meant for options given once, with nullopt when absent. Repeatable options are read with
    // all().
    std::optional<std::string> value(const std::string& option) const {
        const auto found = values.find(option);
        return found == values.end() ? std::nullopt : std::optional(found->second);
    }
    // Keeps the command line's order: "--env A=1 --env B=2" gives A=1 and then B=2. An absent
    // option gives an empty list.
    Words all(const std::string& option) const {
        Words found;
        for (auto [first, last] = values.equal_range(option); first != last; ++first) {
            found.push_back(first->second);
        }
        return found;
    }
};

// `aliases` maps short options to long ones. Everything after the first positional word stays positional
// when `stopAtFirstPositional` is set (run, exec: the command that follows has options of its own).
Parsed parse(const Words& words, std::size_t start, const std::set<std::string>& valueOptions,
             const std::set<std::string>& flagOptions, bool stopAtFirstPositional = false,
             const std::map<std::string, std::string>& aliases = {}) {
    // `start` skips the words that chose the handler: 1 after a plain verb, 2 after a verb with an
    // action. A dashed word in neither set ends the process, so a handler must list each spelling
    // it accepts.
    Parsed parsed;
    for (std::size_t i = start; i < words.size(); ++i) {
        std::string word = words[i];
        // Once the image or container id is taken, the rest passes unread, so the -l in `run
        // alpine ls -l` belongs to ls. This test stands before the one for "--", so a "--" inside
        // the command is kept too.
        if (!parsed.positional.empty() && stopAtFirstPositional) {
            parsed.positional.push_back(word);
            continue;
        }
        if (word == "--") {
            // The "--" itself is dropped and all that follows is positional, even words that begin
            // with a dash.
            parsed.positional.insert(parsed.positional.end(), words.begin() + static_cast<long>(i) + 1, words.end());
            break;
        }
        std::optional<std::string> inlineValue;
        // Long options alone are split, and at the first equals sign: "--env=A=1" becomes option
        // "--env" with value "A=1".
        if (word.starts_with("--") && word.find('=') != std::string::npos) {
            inlineValue = word.substr(word.find('=') + 1);
            word = word.substr(0, word.find('='));
        }
        // Done after the split and before the lookups, so an aliased short form is stored under
        // its long name. Handlers that pass no aliases have to ask for both spellings.
        if (const auto alias = aliases.find(word); alias != aliases.end()) {
            word = alias->second;
        }
        if (valueOptions.count(word) != 0) {
            // An inline value is used as it is. Otherwise the next word is consumed whatever it
            // looks like, even with a leading dash, and the loop index moves past it.
            if (!inlineValue) {
                if (i + 1 >= words.size()) {
                    fail(1, "Error: missing value for '" + word + "'");
                }
                inlineValue = words[++i];
            }
            parsed.values.emplace(word, *inlineValue);
        } else if (flagOptions.count(word) != 0) {
            parsed.flags.insert(word);
        } else if (word.size() > 1 && word[0] == '-') {
            // A lone "-" has size 1 and does not come here; it counts as a positional word.
            fail(1, "Error: unknown option '" + word + "'");
        } else {
            parsed.positional.push_back(words[i]);
        }
    }
    return parsed;
}

// The pointer leads into the list itself, so callers change the stored record through it. Adding
// to or erasing from the list makes it invalid.
Json* findById(Json& list, const std::string& key, const std::string& id) {
    for (Json& element : list) {
        if (element[key] == id) {
            return &element;
        }
    }
    return nullptr;
}

// Removes the first match and leaves at once, since erase invalidates the iterator. An absent id
// is no error, which lets login, tag and build use it to replace a record that may not exist.
void removeById(Json& list, const std::string& key, const std::string& id) {
    for (auto element = list.begin(); element != list.end(); ++element) {
        if ((*element)[key] == id) {
            list.erase(element);
            return;
        }
    }
}

// False when --format is absent or has another value; handlers then print their plain form.
bool isJsonFormat(const Parsed& parsed) {
    return parsed.value("--format") == "json";
}

// Answers one call. dispatch() picks a handler by the first word; the handler parses the remaining
// words, finds its records in the model of state_, changes them in place and returns the exit
// status, or ends the process through fail(). Handlers that stay alive for long release the state
// themselves before they wait, while main does so after the others return.
class Fake {
public:
    Fake(fs::path directory, Words argv)
        : state_(std::move(directory), defaultFixture)
        , argv_(std::move(argv)) {}

    FakeState& state() { return state_; }

    // The result is the process's exit status. "--version" is answered ahead of the table because
    // it is an option and has no handler.
    int dispatch() {
        const std::string verb = word(0);
        if (verb == "--version") {
            print("container CLI version 0.0.0-fake (build: test)\n");
            return 0;
        }
        // Spellings that mean the same, such as ls and list or delete and rm, point to one
        // handler. A new verb needs an entry here and a method without parameters that returns a
        // status.
        static const std::map<std::string, int (Fake::*)()> verbs = {
            {"ls", &Fake::listContainers},
            {"list", &Fake::listContainers},
            {"start", &Fake::startContainer},
            {"stop", &Fake::stopContainer},
            {"delete", &Fake::deleteContainers},
            {"rm", &Fake::deleteContainers},
            {"prune", &Fake::pruneContainers},
            {"inspect", &Fake::inspectContainer},
            {"logs", &Fake::containerLogs},
            {"stats", &Fake::stats},
            {"image", &Fake::image},
            {"network", &Fake::network},
            {"volume", &Fake::volume},
            {"machine", &Fake::machine},
            {"registry", &Fake::registry},
            {"system", &Fake::system},
            {"run", &Fake::runContainer},
            {"build", &Fake::build},
            {"exec", &Fake::exec},
            {"export", &Fake::exportContainer},
            {"cp", &Fake::copy},
        };
        const auto handler = verbs.find(verb);
        if (handler == verbs.end()) {
            unknownCommand(verb);
        }
        return (this->*handler->second)();
    }

private:
    // An index past the end gives empty text, so `image` without an action ends in unknownCommand
    // and does not read outside argv_.
    std::string word(std::size_t index) const { return index < argv_.size() ? argv_[index] : std::string(); }
    Json& model() { return state_.model(); }
    // The host folder that stands for a container's file system; exec, export and cp work on the
    // same one.
    fs::path rootfs(const std::string& id) const { return state_.directory() / "rootfs" / id; }

    // Returns the stored record itself, so assignments reach the model. An unknown id ends the
    // process with status 1, and logs, export and cp call it for that check alone.
    Json& container(const std::string& id) {
        Json* found = findById(model()["containers"], "id", id);
        if (found == nullptr) {
            notFound("container", id);
        }
        return *found;
    }

    // The same for machines. Callers that read --name pass empty text when it is missing, which
    // ends here as "machine '' not found".
    Json& machineNamed(const std::string& id) {
        Json* found = findById(model()["machines"], "id", id);
        if (found == nullptr) {
            notFound("machine", id);
        }
        return *found;
    }

    // No word at all is refused as well as two or more.
    std::string onlyPositional(const Parsed& parsed, const std::string& what) {
        if (parsed.positional.size() != 1) {
            fail(1, "Error: expected one " + what);
        }
        return parsed.positional.front();
    }

    // The digest is derived from the reference, not from content, so an image keeps its digest
    // from call to call and gets another one under a second tag.
    Json imageDescriptor(const Json& image) {
        return {{"mediaType", "application/vnd.oci.image.index.v1+json"},
                {"digest", "sha256:" + hex64(image["reference"].get<std::string>())},
                {"size", image["size"]}};
    }

    Json* imageNamed(const std::string& reference) { return findById(model()["images"], "reference", reference); }

    // Turns the flat stored record into the nested one that ls and inspect print: the fixed facts
    // go under "configuration", the changing ones under "status". The stored record is left as it
    // is.
    Json renderContainer(const Json& stored) {
        const std::string id = stored["id"];
        Json networks = Json::array();
        Json attachments = Json::array();
        for (const Json& name : stored["networks"]) {
            networks.push_back({{"network", name}});
            attachments.push_back({{"network", name}, {"address", "192.168.64.3/24"}});
        }
        // The image may have been deleted while the container still names it; the descriptor is
        // then an empty object.
        const Json* image = imageNamed(stored["image"]);
        Json configuration = {{"id", id},
                              {"image",
                               {{"reference", stored["image"]},
                                {"descriptor", image != nullptr ? imageDescriptor(*image) : Json::object()}}},
                              {"networks", networks},
                              {"creationDate", "2025-01-02T03:04:05Z"},
                              {"labels", stored.contains("labels") ? stored["labels"] : Json::object()}};
        Json status = {{"state", stored["state"]}, {"networks", attachments}};
        // A start date is shown for a running container alone, even if the stored record still has
        // one.
        if (stored["state"] == "running" && stored.contains("startedDate")) {
            status["startedDate"] = stored["startedDate"];
        }
        Json rendered = {{"id", id}, {"configuration", configuration}, {"status", status}};
        // Switches that make a test hit the tolerant reader's other paths.
        const std::string form = stored.value("fixture", "");
        if (form == "fractionalDate") {
            rendered["configuration"]["creationDate"] = "2025-01-02T03:04:05.678Z";
        } else if (form == "spacedDate") {
            rendered["configuration"]["creationDate"] = "2025-01-02 03:04:05 +0000 UTC";
        } else if (form == "numericDate") {
            rendered["configuration"]["creationDate"] = 757479845;
        } else if (form == "missingId") {
            // Drops the outer id; the one inside "configuration" stays.
            rendered.erase("id");
        } else if (form == "numericId") {
            rendered["id"] = 42;
        } else if (form == "noStatus") {
            rendered.erase("status");
        }
        return rendered;
    }

    // ---- containers ----

    int listContainers() {
        const Parsed parsed = parse(argv_, 1, {"--format"}, {"--all", "-a", "--quiet", "-q"});
        // Without --all just the running containers are listed, so the default fixture shows web
        // and leaves out job.
        const bool all = parsed.has("--all") || parsed.has("-a");
        Json rows = Json::array();
        for (const Json& stored : model()["containers"]) {
            if (all || stored["state"] == "running") {
                rows.push_back(renderContainer(stored));
            }
        }
        if (isJsonFormat(parsed)) {
            printJson(rows);
        } else {
            for (const Json& row : rows) {
                // The id is taken as Json, with empty text as its fallback, because the missingId
                // and numericId fixtures leave it out or make it a number. dump() prints a text id
                // with its quotes.
                print(row.value("id", Json("")).dump() + "\n");
            }
        }
        return 0;
    }

    int startContainer() {
        // A running container may be started again: it gets a new start date and the status is
        // still 0.
        Json& stored = container(onlyPositional(parse(argv_, 1, {}, {}), "container id"));
        stored["state"] = "running";
        stored["startedDate"] = nowISO8601();
        print(stored["id"].get<std::string>() + "\n");
        return 0;
    }

    int stopContainer() {
        const Parsed parsed = parse(argv_, 1, {"--time", "-t", "--signal", "-s"}, {"--all", "-a"});
        // Ids are handled in order, and an unknown one ends the process after those before it have
        // been printed.
        for (const std::string& id : parsed.positional) {
            Json& stored = container(id);
            stored["state"] = "stopped";
            stored.erase("startedDate");
            print(id + "\n");
        }
        return 0;
    }

    int deleteContainers() {
        const Parsed parsed = parse(argv_, 1, {}, {"--force", "-f", "--all", "-a"});
        const bool force = parsed.has("--force") || parsed.has("-f");
        // A first pass checks all ids before the second removes any. With web running, `delete job
        // web` fails with status 1 and job is not removed; --force skips the test of the state but
        // not that of existence.
        for (const std::string& id : parsed.positional) {
            if (container(id)["state"] == "running" && !force) {
                fail(1, "Error: container '" + id + "' is running");
            }
        }
        for (const std::string& id : parsed.positional) {
            removeById(model()["containers"], "id", id);
            print(id + "\n");
        }
        return 0;
    }

    int pruneContainers() {
        const Parsed parsed = parse(argv_, 1, {}, {"--force", "-f"});
        // prune takes no ids. A word here is reported as an unknown command with status 64.
        if (!parsed.positional.empty()) {
            unknownCommand("prune " + parsed.positional.front());
        }
        // The survivors are gathered in a new list that replaces the old one, so nothing is erased
        // from the list during the walk.
        Json kept = Json::array();
        for (const Json& stored : model()["containers"]) {
            if (stored["state"] == "running") {
                kept.push_back(stored);
            } else {
                print(stored["id"].get<std::string>() + "\n");
            }
        }
        model()["containers"] = kept;
        return 0;
    }

    int inspectContainer() {
        const Parsed parsed = parse(argv_, 1, {}, {});
        Json list = Json::array();
        for (const std::string& id : parsed.positional) {
            list.push_back(renderContainer(container(id)));
        }
        // Printed after all ids are found, so an unknown id leaves standard output empty. No ids
        // at all give an empty array.
        print(list.dump(2) + "\n");
        return 0;
    }

    // Prints the log file, and with `follow` what is appended to it until SIGTERM. A follow is listed as running
    // before it prints anything, so a reader that has seen its first line finds it listed.
    int printLog(const fs::path& file, bool follow) {
        if (follow) {
            registerLongRunning(state_.directory());
        }
        std::string text = readFileText(file);
        print(text);
        if (!follow) {
            return 0;
        }
        // The loop below does not return, so main's release() is out of reach and the state is let
        // go here. The loop itself needs the log file alone, not the model.
        state_.release();
        // When unset or 0, the loop just shows what others append. A positive value makes it add a
        // numbered line to the log itself at about that interval.
        const char* tickSetting = std::getenv("FAKE_CONTAINER_FOLLOW_TICK_MS");
        const long tick = tickSetting != nullptr ? std::atol(tickSetting) : 0;
        std::size_t shown = text.size();
        long sinceTick = 0;
        long ticks = 0;
        while (true) {
            // Sleeps 50 ms at most, so text appended by others shows up soon even with a long
            // tick. A tick of 120 is reached after three sleeps, when sinceTick is 150; one of 20
            // is reached after each sleep.
            sleepMilliseconds(tick > 0 ? std::min(tick, 50L) : 50);
            sinceTick += tick > 0 ? std::min(tick, 50L) : 50;
            if (tick > 0 && sinceTick >= tick) {
                sinceTick = 0;
                // The temporary stream closes at the end of the statement, so the line is in the
                // file before it is read again below.
                std::ofstream(file, std::ios::app | std::ios::binary) << "tick " << ++ticks << "\n";
            }
            text = readFileText(file);
            // The whole file is read each time and just the part past `shown` is printed. After
            // the file has become shorter, nothing appears until it outgrows the old length.
            if (text.size() > shown) {
                print(text.substr(shown));
                shown = text.size();
            }
        }
    }

    int containerLogs() {
        const Parsed parsed = parse(argv_, 1, {"-n"}, {"--boot", "--follow", "-f"});
        const std::string id = onlyPositional(parsed, "container id");
        // Called for its check: an unknown id must end with "not found", since a missing log file
        // would merely read as empty.
        container(id);
        // For the container web this is logs/web.out, or logs/web.boot with --boot.
        const fs::path file = state_.directory() / "logs" / (id + (parsed.has("--boot") ? ".boot" : ".out"));
        return printLog(file, parsed.has("--follow") || parsed.has("-f"));
    }

    int stats() {
        const Parsed parsed = parse(argv_, 1, {"--format"}, {"--no-stream"});
        Json rows = Json::array();
        for (Json& stored : model()["containers"]) {
            if (stored["state"] != "running") {
                continue;
            }
            Json& counters = stored["stats"];
            // The raised value stays in the model, so two calls in a row show CPU time advancing:
            // the fixture's 100000 is reported as 110000 first and then as 120000.
            counters["cpuUsageUsec"] = counters["cpuUsageUsec"].get<std::int64_t>() + 10000;
            Json row = {{"id", stored["id"]}};
            // Merges the counters beside the id, giving one flat object per container.
            row.update(counters);
            rows.push_back(row);
        }
        if (!isJsonFormat(parsed)) {
            unknownCommand("stats without --format json");
        }
        printJson(rows);
        return 0;
    }

    // ---- images ----

    Json renderImage(const Json& image) {
        const std::string reference = image["reference"];
        const std::string hex = hex64(reference);
        // The model's imageShape lets a test choose which of two record layouts the reader under
        // test has to cope with.
        if (model().value("imageShape", "") == "engine") {
            // Cuts the tag at the last colon, so "docker.io/library/nginx:1.27" gives
            // "docker.io/library/nginx". A reference without a colon stays whole.
            const std::string repository = reference.substr(0, reference.rfind(':'));
            return {{"Id", "sha256:" + hex},
                    {"RepoDigests", Json::array({repository + "@sha256:" + hex})},
                    {"Created", 1735787045},
                    {"Size", image["size"]}};
        }
        // The part after the last slash, here "nginx:1.27". Without a slash rfind gives npos, and
        // adding 1 wraps to 0, which keeps the whole reference.
        std::string shortName = reference.substr(reference.rfind('/') + 1);
        Json descriptor = imageDescriptor(image);
        descriptor["annotations"] = {{"dev.idedo.cofferly.image.name", shortName},
                                     {"io.containerd.image.name", reference}};
        // The id is the bare hash, while the descriptor's digest is the same hash behind
        // "sha256:".
        return {{"id", hex},
                {"configuration",
                 {{"name", reference}, {"creationDate", "2025-01-02T03:04:05Z"}, {"descriptor", descriptor}}},
                {"variants",
                 Json::array({{{"size", image["size"]}, {"platform", {{"os", "linux"}, {"architecture", "arm64"}}}}})}};
    }

    int image() {
        const std::string action = word(1);
        if (action == "ls" || action == "list") {
            const Parsed parsed = parse(argv_, 2, {"--format"}, {"--all", "-a", "--verbose"});
            Json rows = Json::array();
            for (const Json& stored : model()["images"]) {
                rows.push_back(renderImage(stored));
            }
            isJsonFormat(parsed) ? printJson(rows) : print(rows.dump() + "\n");
            return 0;
        }
        if (action == "pull") {
            const Parsed parsed = parse(argv_, 2, {"--platform", "--arch", "--os", "--scheme"}, {});
            const std::string reference = onlyPositional(parsed, "image reference");
            // A reference that begins with "fail/" is the way for a test to get a failed pull; it
            // ends before the model is touched.
            if (reference.starts_with("fail/")) {
                fail(1, "Error: pull failed");
            }
            // Progress goes to standard error and nothing to standard output.
            std::fputs(("Pulling " + reference + " 50%\nPulling " + reference + " 100%\n").c_str(), stderr);
            // Pulling an image that is already listed leaves its record alone, its protected flag
            // and size included.
            if (imageNamed(reference) == nullptr) {
                model()["images"].push_back(
                    {{"reference", reference}, {"size", 16777216}, {"tagged", true}, {"protected", false}});
            }
            return 0;
        }
        if (action == "delete" || action == "rm") {
            const Parsed parsed = parse(argv_, 2, {}, {"--force", "-f"});
            // References are removed one after the other, so an unknown one ends the call after
            // the earlier ones are gone from the list and printed. The protected flag plays no
            // part here, just in prune.
            for (const std::string& reference : parsed.positional) {
                if (imageNamed(reference) == nullptr) {
                    notFound("image", reference);
                }
                removeById(model()["images"], "reference", reference);
                print(reference + "\n");
            }
            return 0;
        }
        if (action == "prune") {
            const Parsed parsed = parse(argv_, 2, {}, {"--force", "-f", "--all", "-a"});
            const bool all = parsed.has("--all") || parsed.has("-a");
            // Images of stopped containers count as used as well.
            std::set<std::string> used;
            for (const Json& stored : model()["containers"]) {
                used.insert(stored["image"].get<std::string>());
            }
            Json kept = Json::array();
            for (const Json& stored : model()["images"]) {
                // Without --all an image goes when it is untagged; with --all it goes when no
                // container names it, tagged or not. Protected images stay in both cases, so
                // `prune --all` on the untouched fixture removes nothing.
                const bool removable = !stored["protected"].get<bool>() &&
                                       (all ? used.count(stored["reference"]) == 0 : !stored["tagged"].get<bool>());
                if (removable) {
                    print(stored["reference"].get<std::string>() + "\n");
                } else {
                    kept.push_back(stored);
                }
            }
            model()["images"] = kept;
            return 0;
        }
        if (action == "tag") {
            const Parsed parsed = parse(argv_, 2, {}, {});
            if (parsed.positional.size() != 2) {
                fail(1, "Error: expected a source and a target");
            }
            const Json* source = imageNamed(parsed.positional[0]);
            if (source == nullptr) {
                notFound("image", parsed.positional[0]);
            }
            // A copy, because `source` points into the list that the lines below erase from and
            // add to. It also makes tagging an image with its own reference work.
            Json tagged = *source;
            tagged["reference"] = parsed.positional[1];
            // Protection belongs to the original reference; the new tag can be pruned.
            tagged["protected"] = false;
            removeById(model()["images"], "reference", parsed.positional[1]);
            model()["images"].push_back(tagged);
            return 0;
        }
        // Does not return, so no status is needed after it; the other handlers with actions end in
        // the same way.
        unknownCommand("image " + action);
    }

    // ---- networks and volumes ----

    int network() {
        const std::string action = word(1);
        Json& networks = model()["networks"];
        if (action == "ls" || action == "list") {
            const Parsed parsed = parse(argv_, 2, {"--format"}, {});
            Json rows = Json::array();
            // The row is taken by value, so the erasures below affect the output and not the
            // stored network. omitStatus is a switch in the stored record that hides the status,
            // and it is not printed itself.
            for (Json row : networks) {
                if (row.value("omitStatus", false)) {
                    row.erase("status");
                }
                row.erase("omitStatus");
                rows.push_back(row);
            }
            isJsonFormat(parsed) ? printJson(rows) : print(rows.dump() + "\n");
            return 0;
        }
        if (action == "create") {
            const Parsed parsed = parse(argv_, 2, {"--label", "--subnet", "--subnet-v6", "--plugin"}, {"--internal"});
            const std::string name = onlyPositional(parsed, "network name");
            // Allows 1 to 63 characters, 1 + 61 + 1 at the longest. The first and the last must be
            // a letter or digit, while dots, underscores and dashes may stand between them.
            static const pallinor::TextPattern valid("[a-z0-9](?:[a-z0-9._-]{0,61}[a-z0-9])?");
            if (!valid.matchesWhole(name)) {
                fail(1, "Error: invalid network name: " + name);
            }
            if (findById(networks, "id", name) != nullptr) {
                fail(1, "Error: network '" + name + "' already exists");
            }
            Json labels = Json::object();
            // Cut at the first equals sign: "a=1" gives a the value "1", "a" alone gives it empty
            // text, and a repeated key keeps its last value.
            for (const std::string& label : parsed.all("--label")) {
                labels[label.substr(0, label.find('='))] =
                    label.find('=') == std::string::npos ? "" : label.substr(label.find('=') + 1);
            }
            const std::string subnet =
                parsed.value("--subnet").value_or("192.168." + std::to_string(64 + networks.size()) + ".0/24");
            Json configuration = {{"creationDate", nowISO8601()},
                                  {"labels", labels},
                                  {"mode", parsed.has("--internal") ? "hostOnly" : "nat"},
                                  {"name", name},
                                  {"options", Json::object()},
                                  {"plugin", parsed.value("--plugin").value_or("")}};
            Json status = {{"ipv4Gateway", subnet.substr(0, subnet.rfind('.')) + ".1"}, {"ipv4Subnet", subnet}};
            // The configuration records a subnet just when one was asked for, whereas the status
            // above has the IPv4 subnet in either case.
            if (const auto subnet4 = parsed.value("--subnet")) {
                configuration["ipv4Subnet"] = *subnet4;
            }
            if (const auto subnet6 = parsed.value("--subnet-v6")) {
                configuration["ipv6Subnet"] = *subnet6;
                status["ipv6Subnet"] = *subnet6;
            }
            networks.push_back({{"id", name}, {"configuration", configuration}, {"status", status}});
            print(name + "\n");
            return 0;
        }
        if (action == "delete" || action == "rm") {
            for (const std::string& id : parse(argv_, 2, {}, {}).positional) {
                // The default network is refused before the lookup. Ids are handled in order, so
                // those named ahead of it have been removed by then.
                if (id == "default") {
                    fail(1, "Error: cannot delete the default network");
                }
                if (findById(networks, "id", id) == nullptr) {
                    notFound("network", id);
                }
                removeById(networks, "id", id);
                print(id + "\n");
            }
            return 0;
        }
        unknownCommand("network " + action);
    }

    int volume() {
        const std::string action = word(1);
        Json& volumes = model()["volumes"];
        if (action == "ls" || action == "list") {
            const Parsed parsed = parse(argv_, 2, {"--format"}, {});
            isJsonFormat(parsed) ? printJson(volumes) : print(volumes.dump() + "\n");
            return 0;
        }
        if (action == "create") {
            const Parsed parsed = parse(argv_, 2, {"--label", "--opt", "-s"}, {});
            const std::string name = onlyPositional(parsed, "volume name");
            if (findById(volumes, "id", name) != nullptr) {
                fail(1, "Error: volume '" + name + "' already exists");
            }
            // The size is a recorded figure of 512 GiB. Neither the space nor the source folder is
            // created here.
            Json configuration = {{"driver", "local"},
                                  {"name", name},
                                  {"source", (state_.directory() / "volumes" / name).string()},
                                  {"sizeInBytes", 549755813888}};
            Json labels = Json::object();
            for (const std::string& label : parsed.all("--label")) {
                labels[label.substr(0, label.find('='))] =
                    label.find('=') == std::string::npos ? "" : label.substr(label.find('=') + 1);
            }
            Json options = Json::object();
            for (const std::string& option : parsed.all("--opt")) {
                options[option.substr(0, option.find('='))] =
                    option.find('=') == std::string::npos ? "" : option.substr(option.find('=') + 1);
            }
            // Read after the --opt values, so -s replaces an `--opt size=...`. It is kept as the
            // text given and does not alter sizeInBytes.
            if (const auto size = parsed.value("-s")) {
                options["size"] = *size;
            }
            // Empty labels and options are left out of the record rather than stored as empty
            // objects, so a reader meets volumes without these members.
            if (!labels.empty()) {
                configuration["labels"] = labels;
            }
            if (!options.empty()) {
                configuration["options"] = options;
            }
            volumes.push_back({{"id", name}, {"configuration", configuration}});
            print(name + "\n");
            return 0;
        }
        if (action == "rm" || action == "delete") {
            for (const std::string& id : parse(argv_, 2, {}, {}).positional) {
                if (findById(volumes, "id", id) == nullptr) {
                    notFound("volume", id);
                }
                removeById(volumes, "id", id);
                print(id + "\n");
            }
            return 0;
        }
        unknownCommand("volume " + action);
    }

    // ---- machines ----

    static std::optional<std::int64_t> memoryBytes(const std::string& text) {
        // Reads a whole number with an optional unit in either case, in steps of 1024: "8G" is
        // 8589934592 and "512m" is 536870912, while "2048" is plain bytes.
        if (text.empty()) {
            return std::nullopt;
        }
        std::int64_t scale = 1;
        std::string digits = text;
        // toupper is defined for unsigned char values, hence the inner cast.
        const char unit = static_cast<char>(std::toupper(static_cast<unsigned char>(text.back())));
        if (unit == 'G' || unit == 'M' || unit == 'K') {
            scale = unit == 'G' ? (1LL << 30) : unit == 'M' ? (1LL << 20) : (1LL << 10);
            digits.pop_back();
        }
        // Refuses a unit without a number as well as a sign, a space or a decimal point, so "G"
        // and "1.5G" give nullopt and stoll sees digits alone.
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
            return std::nullopt;
        }
        return std::stoll(digits) * scale;
    }

    int machine() {
        const std::string action = word(1);
        Json& machines = model()["machines"];
        if (action == "ls" || action == "list") {
            const Parsed parsed = parse(argv_, 2, {"--format"}, {});
            Json rows = Json::array();
            for (Json row : machines) {
                // The boot settings are shown by `machine inspect` alone. The row is a copy, so
                // the stored machine keeps them.
                row.erase("bootConfig");
                for (auto member = row.begin(); member != row.end();) {
                    // Null members are left out, such as the ipAddress of a machine that create
                    // has added. erase already returns the next position, so the iterator is
                    // advanced just for members that stay.
                    member = member->is_null() ? row.erase(member) : std::next(member);
                }
                rows.push_back(row);
            }
            isJsonFormat(parsed) ? printJson(rows) : print(rows.dump() + "\n");
            return 0;
        }
        if (action == "create") {
            const Parsed parsed =
                parse(argv_, 2,
                      {"--platform", "--arch", "--os", "--scheme", "--progress", "--max-concurrent-downloads", "--name",
                       "--cpus", "--memory", "--home-mount", "--kernel"},
                      {"--set-default", "--no-boot", "--virtualization"});
            const std::string image = parsed.positional.empty() ? "" : parsed.positional.front();
            if (image.empty()) {
                fail(1, "Error: image required");
            }
            // The name falls back to the image's last part without its tag:
            // "docker.io/library/alpine:3.20" becomes "alpine:3.20" and then "alpine".
            std::string fallbackName = image.substr(image.rfind('/') + 1);
            fallbackName = fallbackName.substr(0, fallbackName.find(':'));
            const std::string id = parsed.value("--name").value_or(fallbackName);
            if (findById(machines, "id", id) != nullptr) {
                fail(1, "Error: machine '" + id + "' already exists");
            }
            // A missing --memory and one that cannot be read both give 4 GiB here; `machine set`
            // refuses the latter.
            const std::int64_t memory = memoryBytes(parsed.value("--memory").value_or("")).value_or(4LL << 30);
            const int cpus = std::atoi(parsed.value("--cpus").value_or("4").c_str());
            // The first machine becomes the default without being asked to. The loop below clears
            // the flag on the others, so there is no second default.
            const bool makeDefault = parsed.has("--set-default") || machines.empty();
            if (makeDefault) {
                for (Json& other : machines) {
                    other["default"] = false;
                }
            }
            const auto kernel = parsed.value("--kernel");
            // cpus and memory are stored twice, at the top for `machine ls` and in bootConfig for
            // `machine inspect`, and `machine set` has to write both places.
            machines.push_back({{"id", id},
                                {"status", parsed.has("--no-boot") ? "stopped" : "running"},
                                {"memory", memory},
                                {"default", makeDefault},
                                {"cpus", cpus},
                                {"diskSize", 68719476736},
                                {"createdDate", nowISO8601()},
                                {"ipAddress", nullptr},
                                {"image", image},
                                {"bootConfig",
                                 {{"cpus", cpus},
                                  {"memory", memory},
                                  {"homeMount", parsed.value("--home-mount").value_or("rw")},
                                  {"virtualization", parsed.has("--virtualization")},
                                  {"kernelPath", kernel ? Json(*kernel) : Json(nullptr)}}}});
            print(id + "\n");
            return 0;
        }
        if (action == "inspect") {
            const Json& stored = machineNamed(onlyPositional(parse(argv_, 2, {}, {}), "machine id"));
            print(Json::array(
                      {{{"id", stored["id"]}, {"status", stored["status"]}, {"bootConfig", stored["bootConfig"]}}})
                      .dump(2) +
                  "\n");
            return 0;
        }
        if (action == "set") {
            const Parsed parsed = parse(argv_, 2, {"--name"}, {});
            // Without --name the lookup is for empty text and ends as not found, as it does for
            // `machine run`.
            Json& stored = machineNamed(parsed.value("--name").value_or(""));
            Json& boot = stored["bootConfig"];
            // Unknown keys are gathered and reported together after the loop, as in "unknown
            // fields 'foo, bar'", whereas memory that cannot be read ends the call at once.
            std::string unknown;
            for (const std::string& assignment : parsed.positional) {
                const std::string key = assignment.substr(0, assignment.find('='));
                const std::string value =
                    assignment.find('=') == std::string::npos ? "" : assignment.substr(assignment.find('=') + 1);
                if (key == "cpus") {
                    // The chained assignment keeps the two stored copies of the value equal.
                    boot["cpus"] = stored["cpus"] = std::atoi(value.c_str());
                } else if (key == "memory") {
                    const auto bytes = memoryBytes(value);
                    if (!bytes) {
                        fail(1, "Error: failed to parse " + value + " for memory");
                    }
                    boot["memory"] = stored["memory"] = *bytes;
                } else if (key == "home-mount") {
                    boot["homeMount"] = value;
                } else if (key == "virtualization") {
                    boot["virtualization"] = value == "true";
                } else if (key == "kernel") {
                    // "kernel=" with nothing after it takes the setting back to null.
                    boot["kernelPath"] = value.empty() ? Json(nullptr) : Json(value);
                } else {
                    unknown += unknown.empty() ? key : ", " + key;
                }
            }
            if (!unknown.empty()) {
                fail(1, "Error: unknown fields '" + unknown + "'");
            }
            return 0;
        }
        if (action == "run") {
            const Parsed parsed = parse(argv_, 2, {"--name"}, {"--tty", "-t", "--interactive", "-i"});
            Json& stored = machineNamed(parsed.value("--name").value_or(""));
            // Running a command in a stopped machine also starts it, and the machine stays running
            // afterwards.
            stored["status"] = "running";
            const Words command = parsed.positional;
            state_.release();
            // No command, or just "true", is a way of starting the machine: it returns without
            // being registered as long-running and without starting a process.
            if (command.empty() || command == Words{"true"}) {
                return 0;
            }
            registerLongRunning(state_.directory());
            return runPassingThrough(command, state_.directory());
        }
        if (action == "stop" || action == "delete" || action == "rm") {
            const std::string id = onlyPositional(parse(argv_, 2, {}, {}), "machine id");
            // machineNamed ends the call for an unknown id, so stop and delete share that check.
            // The status written here matters for stop alone; delete drops the record next.
            machineNamed(id)["status"] = "stopped";
            if (action != "stop") {
                removeById(machines, "id", id);
            }
            print(id + "\n");
            return 0;
        }
        if (action == "logs") {
            const Parsed parsed = parse(argv_, 2, {}, {"--boot", "--follow", "-f"});
            const std::string id = onlyPositional(parsed, "machine id");
            machineNamed(id);
            // The "machine-" prefix keeps the log of a machine apart from that of a container with
            // the same id: dev has logs/machine-dev.out.
            const fs::path file =
                state_.directory() / "logs" / ("machine-" + id + (parsed.has("--boot") ? ".boot" : ".out"));
            return printLog(file, parsed.has("--follow") || parsed.has("-f"));
        }
        unknownCommand("machine " + action);
    }

    // ---- registries and the system ----

    int registry() {
        const std::string action = word(1);
        if (action == "ls" || action == "list") {
            const Parsed parsed = parse(argv_, 2, {"--format"}, {});
            isJsonFormat(parsed) ? printJson(model()["registries"]) : print(model()["registries"].dump() + "\n");
            return 0;
        }
        if (action == "login") {
            const Parsed parsed = parse(argv_, 2, {"--username", "-u", "--scheme"}, {"--password-stdin"});
            const std::string server = onlyPositional(parsed, "server");
            Json& registries = model()["registries"];
            // A second login to a server replaces its record, so the list keeps one entry for it.
            // The record has no password; main has already read standard input into the call log.
            removeById(registries, "server", server);
            registries.push_back({{"server", server}, {"username", parsed.value("--username").value_or("")}});
            print("Login succeeded\n");
            return 0;
        }
        if (action == "logout") {
            // Logging out of a server that is not listed succeeds as well.
            removeById(model()["registries"], "server", onlyPositional(parse(argv_, 2, {}, {}), "server"));
            return 0;
        }
        unknownCommand("registry " + action);
    }

    int system() {
        const std::string action = word(1);
        if (action == "status") {
            // The result is not needed; the call is there so that an unknown option ends with an
            // error.
            parse(argv_, 2, {"--format"}, {});
            const std::string status = model()["systemStatus"];
            if (status == "running") {
                printJson({{"status", status}});
                return 0;
            }
            // A system that is not running reports the same JSON on standard error and status 1,
            // leaving standard output empty.
            std::fputs((pallinor::dumpJson({{"status", status}}) + "\n").c_str(), stderr);
            return 1;
        }
        if (action == "start" || action == "stop") {
            // Just the recorded status changes; containers and machines keep their states.
            model()["systemStatus"] = action == "start" ? "running" : "stopped";
            return 0;
        }
        if (action == "logs") {
            const Parsed parsed = parse(argv_, 2, {"--last"}, {"--follow", "-f"});
            // Digits with at most one of the units m, h and d: "30m" and "5" pass, "5s" ends with
            // status 1.
            static const pallinor::TextPattern last("[0-9]+[mhd]?");
            if (const auto value = parsed.value("--last"); value && !last.matchesWhole(*value)) {
                fail(1, "Error: invalid value for --last: " + *value);
            }
            return printLog(state_.directory() / "logs" / "system.log", parsed.has("--follow") || parsed.has("-f"));
        }
        unknownCommand("system " + action);
    }

    // ---- run, build, exec, export, copy ----

    int runContainer() {
        // parse stores short forms under these long names, so the code below asks for the long
        // ones alone. Some letters differ from other commands: -a is --arch here and --all in
        // `ls`.
        static const std::map<std::string, std::string> aliases = {
            {"-e", "--env"},    {"-v", "--volume"},      {"-p", "--publish"}, {"-l", "--label"},
            {"-c", "--cpus"},   {"-m", "--memory"},      {"-w", "--workdir"}, {"-u", "--user"},
            {"-d", "--detach"}, {"-i", "--interactive"}, {"-t", "--tty"},     {"-a", "--arch"},
        };
        const Parsed parsed =
            // The 31 value options and 8 bare flags of `container run`, plus the short forms and the file options.
            parse(argv_, 1, {"--env",        "--user",       "--gid",
                             "--workdir",    "--ulimit",     "--cpus",
                             "--memory",     "--arch",       "--cap-add",
                             "--cap-drop",   "--cidfile",    "--dns",
                             "--dns-domain", "--dns-option", "--dns-search",
                             "--entrypoint", "--init-image", "--kernel",
                             "--kernel-arg", "--label",      "--mount",
                             "--name",       "--network",    "--os",
                             "--platform",   "--publish",    "--publish-socket",
                             "--runtime",    "--shm-size",   "--tmpfs",
                             "--volume",     "--env-file",   "--label-file",
                             "--scheme",     "--uid"},
                  {"--detach", "--init", "--no-dns", "--read-only", "--rm", "--rosetta", "--ssh", "--virtualization",
                   "--remove", "--interactive", "--tty"},
                  true, aliases);
        if (parsed.positional.empty()) {
            fail(1, "Error: image required");
        }
        // The first positional word is the image and the rest is the command, untouched because
        // parse stops reading options there. The image must be listed already, since run does not
        // pull it.
        const std::string reference = parsed.positional.front();
        if (imageNamed(reference) == nullptr) {
            notFound("image", reference);
        }
        // Without --name the id is a hash of the reference, the time and the process id. The
        // process id keeps two runs within the same second apart.
        const std::string id =
            parsed.value("--name").value_or(hex64(reference + nowISO8601() + std::to_string(getpid())));
        if (findById(model()["containers"], "id", id) != nullptr) {
            fail(1, "Error: container '" + id + "' already exists");
        }
        Json networks = parsed.all("--network").empty() ? Json::array({"default"}) : Json(parsed.all("--network"));
        // No process is started: the container is a record marked as running, with the words after
        // the image kept as its command. Its counters are copied from the first container in the
        // list, or are an empty object when there is none.
        model()["containers"].push_back(
            {{"id", id},
             {"image", reference},
             {"state", "running"},
             {"startedDate", nowISO8601()},
             {"networks", networks},
             {"env", parsed.all("--env")},
             {"volumes", parsed.all("--volume")},
             {"command", Words(parsed.positional.begin() + 1, parsed.positional.end())},
             {"stats", model()["containers"].empty() ? Json::object() : model()["containers"].front()["stats"]}});
        print("Starting container " + reference + "...\n" + id + "\n");
        return 0;
    }

    int build() {
        // Aliases give -f and -t their long names, so repeated tags are found together whichever
        // form was used. Here -f is a file and not a flag as in delete.
        const Parsed parsed = parse(argv_, 1, {"--file", "-f", "--tag", "-t", "--build-arg", "--platform", "--target"},
                                    {"--no-cache", "--quiet", "-q"}, false, {{"-f", "--file"}, {"-t", "--tag"}});
        const std::string context = parsed.positional.empty() ? "." : parsed.positional.front();
        // --file is taken as given and not relative to the context; without it the Dockerfile in
        // the context folder is used, and the context itself falls back to ".".
        const fs::path dockerfile = parsed.value("--file").value_or((fs::path(context) / "Dockerfile").string());
        if (!fs::exists(dockerfile)) {
            fail(1, "Error: Dockerfile not found: " + dockerfile.string());
        }
        // The steps below may take long, so the state is released before them and the process
        // registers itself as long-running, which exec does in the same order.
        state_.release();
        registerLongRunning(state_.directory());
        const char* stepSetting = std::getenv("FAKE_CONTAINER_BUILD_STEPS");
        const int steps = stepSetting != nullptr ? std::atoi(stepSetting) : 5;
        // A step's own output, lines of filler of this many bytes in all: a build with a large log.
        const char* bytesSetting = std::getenv("FAKE_CONTAINER_BUILD_STEP_BYTES");
        const std::size_t stepBytes = bytesSetting != nullptr ? std::strtoul(bytesSetting, nullptr, 10) : 0;
        // The word FAIL anywhere in the Dockerfile makes the build fail. It does so in the first
        // step, after that step has written to both streams, so a failed build still has some log.
        const bool failing = readFileText(dockerfile).find("FAIL") != std::string::npos;
        for (int step = 1; step <= steps; ++step) {
            print("Step " + std::to_string(step) + "/" + std::to_string(steps) + "\n");
            printFiller(stepBytes);
            std::fputs(("warning: step " + std::to_string(step) + " used the cache\n").c_str(), stderr);
            if (failing) {
                fail(1, "Error: build failed");
            }
            // The pause makes a build last: the default five steps take about half a second.
            sleepMilliseconds(100);
        }
        // Each tag gets a fresh, unprotected record in place of an earlier one with that
        // reference. A build without tags adds no image.
        for (const std::string& tag : parsed.all("--tag")) {
            removeById(model()["images"], "reference", tag);
            model()["images"].push_back(
                {{"reference", tag}, {"size", 8388608}, {"tagged", true}, {"protected", false}});
        }
        print("Successfully built\n");
        return 0;
    }

    int exec() {
        // Options end at the container id, so those of the command stay with the command.
        const Parsed parsed = parse(argv_, 1, {"--workdir", "-w", "--user", "-u", "--env", "-e"},
                                    {"--tty", "-t", "--interactive", "-i"}, true);
        if (parsed.positional.size() < 2) {
            fail(1, "Error: expected a container id and a command");
        }
        const std::string id = parsed.positional.front();
        // An unknown id ends inside container() as not found; this test is for a known container
        // that is stopped.
        if (container(id)["state"] != "running") {
            fail(1, "Error: container '" + id + "' is not running");
        }
        state_.release();
        registerLongRunning(state_.directory());
        const fs::path root = rootfs(id);
        fs::create_directories(root);
        Words command(parsed.positional.begin() + 1, parsed.positional.end());
        // Matches exactly five words, `sh -c SCRIPT sh PATH`, where PATH reaches the script as $1.
        // Any other command goes on to runPassingThrough below.
        if (command.size() == 5 && command[0] == "sh" && command[1] == "-c" && command[3] == "sh") {
            // The listing runs the host's GNU find inside rootfs/<id>; the prefix goes, so paths read as the
            // container's own.
            command[0] = "/bin/sh";
            // Moves the path under the container's folder: "/etc" becomes that folder followed by
            // "/etc", and empty text stands for the root "/".
            command[4] = root.string() + (command[4].empty() ? "/" : command[4]);
            Captured captured = runCapturing(command, root);
            const std::string prefix = root.string();
            for (std::string* text : {&captured.out, &captured.err}) {
                // After an erasure the search goes on from the same position, because the text
                // behind the prefix has moved up to it.
                for (std::size_t at = text->find(prefix); at != std::string::npos; at = text->find(prefix, at)) {
                    text->erase(at, prefix.size());
                }
            }
            print(captured.out);
            std::fputs(captured.err.c_str(), stderr);
            // The command's own status becomes that of the call, so a failing listing is seen as
            // failing.
            return captured.status;
        }
        return runPassingThrough(command, root);
    }

    int exportContainer() {
        const Parsed parsed = parse(argv_, 1, {"-o", "--output"}, {});
        const std::string id = onlyPositional(parsed, "container id");
        container(id);
        // When both spellings are given, -o wins.
        const std::string output = parsed.value("-o").value_or(parsed.value("--output").value_or(""));
        if (output.empty()) {
            fail(1, "Error: output path required");
        }
        // A container that was not used before has no folder yet, and tar could not change into
        // it; the archive is then that of an empty folder.
        fs::create_directories(rootfs(id));
        // A relative output is made absolute against this process's current folder, so it does not
        // depend on the folder tar runs in.
        return runPassingThrough({"tar", "-cf", fs::absolute(output).string(), "-C", rootfs(id).string(), "."},
                                 state_.directory());
    }

    // SRC and DST: one of them is ID:PATH.
    int copy() {
        const Parsed parsed = parse(argv_, 1, {}, {});
        if (parsed.positional.size() != 2) {
            fail(1, "Error: expected a source and a destination");
        }
        // Splits at the first colon: "web:/etc/hosts" becomes etc/hosts in web's folder, after a
        // check that web exists. A word without a colon, or with one at its start, is a path on
        // the host.
        const auto resolve = [this](const std::string& word) -> fs::path {
            const std::size_t colon = word.find(':');
            if (colon == std::string::npos || colon == 0) {
                return word;
            }
            const std::string id = word.substr(0, colon);
            container(id);
            // relative_path drops the leading slash; joining an absolute path would discard the
            // container's folder and lead to the host's own file.
            return rootfs(id) / fs::path(word.substr(colon + 1)).relative_path();
        };
        const fs::path source = resolve(parsed.positional[0]);
        fs::path target = resolve(parsed.positional[1]);
        if (!fs::exists(source)) {
            fail(1, "Error: no such file or directory: " + parsed.positional[0]);
        }
        // Copying onto an existing folder puts the source inside it under its own name: `cp a.txt
        // web:/tmp` gives tmp/a.txt if tmp is there, and otherwise a file called tmp.
        if (fs::is_directory(target)) {
            target /= source.filename();
        }
        // Missing parent folders of the target are created, so a container's folder need not have
        // been prepared.
        fs::create_directories(target.parent_path());
        fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        return 0;
    }

    FakeState state_;
    Words argv_;
};

} // namespace

} // namespace fakecontainer

// Takes one call from the log to its exit status. The order matters: the state folder must be
// known first, the call is recorded next, then a fault rule may answer it, and the handler runs
// last.
int main(int argc, char** argv) {
    // First of all: a write to a pipe whose reader has gone (`| head -1`) must fail with EPIPE, not end us.
    std::signal(SIGPIPE, SIG_IGN);
    using namespace fakecontainer;
    const char* directory = std::getenv("FAKE_CONTAINER_STATE");
    // A variable that is set but empty counts as missing. Status 70 keeps this setup error apart
    // from the statuses the handlers use.
    if (directory == nullptr || *directory == '\0') {
        std::fputs("fake container: FAKE_CONTAINER_STATE not set\n", stderr);
        return 70;
    }
    watchTermination();
    Words words(argv + 1, argv + argc);
    Fake fake(directory, words);
    std::optional<std::string> standardInput;
    // Standard input is read to its end just for --password-stdin. Doing so for other calls would
    // make them wait on an open input and would take it from the commands that exec and `machine
    // run` start.
    if (std::find(words.begin(), words.end(), "--password-stdin") != words.end()) {
        standardInput = std::string(std::istreambuf_iterator<char>(std::cin), {});
    }
    // Recorded before anything can fail, because fail() ends the process and no later step would
    // run.
    recordCall(fake.state(), words, standardInput);
    // A matching rule waits, writes its texts and, if it has "exit", ends the call with that
    // status in place of the command. Without "exit" the command still runs afterwards, so a rule
    // with just "delayMs": 200 slows a call down and leaves its answer alone.
    if (const std::optional<Json> fault = takeCommandFault(fake.state(), words)) {
        sleepMilliseconds(fault->value("delayMs", 0L));
        print(fault->value("stdout", ""));
        std::fputs(fault->value("stderr", "").c_str(), stderr);
        if (fault->contains("exit")) {
            return (*fault)["exit"].get<int>();
        }
    }
    // Checked after the log and the fault rules, so a call without words is recorded too and then
    // ends with status 64.
    if (words.empty()) {
        unknownCommand("");
    }
    const int status = fake.dispatch();
    // Reached by handlers that return. Some have released the state already, so release() may be
    // called a second time here.
    fake.state().release();
    return status;
}
