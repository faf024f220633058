/*
 * Shares one JSON model between processes and threads by way of a locked directory, with the
 * starting document and the fault matching supplied by the caller. model() locks and loads;
 * release() writes and unlocks, while discard() only unlocks. Log and fault calls may come before,
 * between or after these, and they leave the lock held if a model is loaded.
 */
#include "state/FakeState.h"

#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/file.h>
#include <unistd.h>

namespace fakestate {

std::optional<std::string> readText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The temporary name is derived from the path alone, so concurrent writers of the same file need a
// common lock.
void writeTextAtomically(const std::filesystem::path& path, const std::string& text) {
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
    }
    std::filesystem::rename(temporary, path);
}

FakeState::FakeState(std::filesystem::path directory, Fixture fixture)
    : directory_(std::move(directory))
    , fixture_(std::move(fixture)) {
    std::filesystem::create_directories(directory_);
}

// A model still loaded here is dropped unwritten, as with discard().
FakeState::~FakeState() {
    unlock();
}

void FakeState::lock() {
    if (lockFd_ < 0) {
        lockFd_ = ::open((directory_ / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        flock(lockFd_, LOCK_EX);
    }
}

void FakeState::unlock() {
    if (lockFd_ >= 0) {
        flock(lockFd_, LOCK_UN);
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

Json& FakeState::model() {
    if (!model_) {
        lock();
        const std::optional<std::string> text = readText(directory_ / "state.json");
        // The fixture runs with the lock held, so it must not use another FakeState on the same
        // directory, which would wait for this one.
        model_ = text ? pallinor::parseJson(*text) : fixture_(directory_);
    }
    return *model_;
}

void FakeState::release() {
    if (model_) {
        writeTextAtomically(directory_ / "state.json", model_->dump(2));
        model_.reset();
    }
    unlock();
}

void FakeState::discard() {
    model_.reset();
    unlock();
}

void FakeState::appendRecord(const std::string& fileName, const Json& line) {
    lock();
    {
        std::ofstream file(directory_ / fileName, std::ios::app | std::ios::binary);
        file << pallinor::dumpJson(line) << '\n';
    }
    if (!model_) {
        unlock();
    }
}

std::optional<Json> FakeState::takeFault(const RuleMatch& matches) {
    lock();
    std::optional<Json> taken;
    const std::filesystem::path path = directory_ / "faults.json";
    if (const std::optional<std::string> text = readText(path)) {
        Json rules = pallinor::parseJson(*text);
        for (auto rule = rules.begin(); rule != rules.end(); ++rule) {
            // Rules are tried in file order, so a lasting rule hides later ones that match the
            // same call.
            if (matches(*rule)) {
                taken = *rule;
                if (rule->value("once", false)) {
                    rules.erase(rule);
                    writeTextAtomically(path, rules.dump(2));
                }
                break;
            }
        }
    }
    if (!model_) {
        unlock();
    }
    return taken;
}

} // namespace fakestate
