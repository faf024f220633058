/*
 * Runs a directory-backed entity store against a temporary folder and checks both its answers and
 * what reaches the disk. An entity lives in a folder named after its id, as entity.json, and a
 * store loads the existing folders when it is constructed. Tests therefore open a second store
 * over the same folder to see what a later process would find. Problems during loading go to the
 * fixture's captured log, while refused operations throw errors whose codes are compared.
 */
#include "ContainerPersistence/FilesystemEntityStore.h"
#include "app/base/JsonWriter.h"
#include "support/CapturedContainerLog.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace ContainerPersistence {
namespace {

namespace fs = std::filesystem;
using Cofferly::ContainerRuntimeError;
using pallinor::test::readFile;
using pallinor::test::writeFile;

// A small entity whose name serves as its id and so as its folder name. Both fields are required
// when reading, so a file without "text" does not decode; the loading test relies on that.
struct StoredNote {
    std::string name;
    std::string text;

    std::string id() const { return name; }
    static StoredNote fromJSON(const pallinor::ObjectReader& reader) {
        return StoredNote{reader.required<std::string>("name"), reader.required<std::string>("text")};
    }
    pallinor::Json toJSON() const { return pallinor::ObjectWriter().set("name", name).set("text", text).take(); }
    friend bool operator==(const StoredNote&, const StoredNote&) = default;
};

class EntityStoreTest : public pallinor::test::TemporaryDirectoryTest {
protected:
    // Each call constructs a new store over the same folder, so calling it again stands for a
    // restart.
    FilesystemEntityStore<StoredNote> open() const { return FilesystemEntityStore<StoredNote>(tempPath(), "note", log.logger()); }

    // Returns the code of the ContainerRuntimeError that the operation throws. Other exception
    // types escape and fail the test. When nothing is thrown, the failure is recorded with
    // ADD_FAILURE, because FAIL cannot be used in a function that returns a value.
    static ContainerRuntimeError::Code codeOf(const std::function<void()>& operation) {
        try {
            operation();
        } catch (const ContainerRuntimeError& error) {
            return error.code();
        }
        ADD_FAILURE() << "no error";
        return ContainerRuntimeError::Code::unknown;
    }

    // Shared by the stores opened through open(), so entries add up over a whole test.
    pallinor::test::CapturedContainerLog log;
};

TEST_F(EntityStoreTest, WritesOneFilePerEntityThatTheNextStoreLoads) {
    auto store = open();
    EXPECT_TRUE(store.list().empty());
    store.create({"web", "first"});
    store.upsert({"db", "second"});
    store.update({"web", "changed"});
    // An exact text comparison: it also fixes the key order and the absence of white space.
    EXPECT_EQ(readFile(tempPath() / "web/entity.json"), R"({"name":"web","text":"changed"})");
    // The first store is still alive here, so opening a folder must not need exclusive use of it.
    auto reopened = open();
    EXPECT_EQ(reopened.retrieve("web"), (StoredNote{"web", "changed"}));
    EXPECT_EQ(reopened.list().size(), 2u);
    EXPECT_EQ(reopened.retrieve("nope"), std::nullopt);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(EntityStoreTest, RefusesToCreateTwiceUpdateOrDeleteWhatIsNotThere) {
    auto store = open();
    store.create({"web", "first"});
    EXPECT_EQ(codeOf([&] { store.create({"web", "again"}); }), ContainerRuntimeError::Code::exists);
    // The refused create must leave the stored file as it was.
    EXPECT_EQ(readFile(tempPath() / "web/entity.json"), R"({"name":"web","text":"first"})");
    store.upsert({"web", "replaced"});
    EXPECT_EQ(store.retrieve("web"), (StoredNote{"web", "replaced"}));
    EXPECT_EQ(codeOf([&] { store.update({"never", "x"}); }), ContainerRuntimeError::Code::notFound);
    // An extra folder inside the entity's folder makes a plain removal of an empty directory
    // insufficient; remove has to delete the whole tree.
    fs::create_directories(tempPath() / "web/extra");
    store.remove("web");
    EXPECT_FALSE(fs::exists(tempPath() / "web"));
    EXPECT_EQ(store.retrieve("web"), std::nullopt);
    EXPECT_EQ(codeOf([&] { store.remove("web"); }), ContainerRuntimeError::Code::notFound);
}

TEST_F(EntityStoreTest, RefusesIdentifiersThatAreNoSinglePathComponent) {
    auto store = open();
    // As a path below the root, "" and "." would name the root itself, ".." its parent and "a/b" a
    // nested folder.
    for (const std::string id : {"", ".", "..", "a/b"}) {
        SCOPED_TRACE(id);
        // For update and remove the expected code is invalidArgument and not notFound, so the
        // identifier must be checked before the entity is looked up.
        for (const auto& operation : std::vector<std::function<void()>>{[&] {
                                                                            store.create({id, "x"});
                                                                        },
                                                                        [&] {
                                                                            store.update({id, "x"});
                                                                        },
                                                                        [&] {
                                                                            store.upsert({id, "x"});
                                                                        },
                                                                        [&] {
                                                                            store.remove(id);
                                                                        }}) {
            EXPECT_EQ(codeOf(operation), ContainerRuntimeError::Code::invalidArgument);
        }
    }
    EXPECT_TRUE(pallinor::test::fileNamesIn(tempPath()).empty());
}

TEST_F(EntityStoreTest, OpeningSkipsUnreadableEntitiesWithOneWarningEachAndFailsWithoutARoot) {
    open().create({"good", "kept"});
    // A folder without entity.json and one whose JSON lacks "text" are the two ways to be
    // unreadable here; each accounts for one warning.
    fs::create_directory(tempPath() / "empty");
    fs::create_directory(tempPath() / "broken");
    writeFile(tempPath() / "broken/entity.json", R"({"name":"broken"})");
    auto store = open();
    EXPECT_EQ(store.list(), (std::vector<StoredNote>{{"good", "kept"}}));
    // ASSERT stops the test on a wrong count, since the next lines index into the entries.
    ASSERT_EQ(log.entries().size(), 2u);
    EXPECT_EQ(log.entries()[0].message, "failed to load entity, ignoring");
    EXPECT_EQ(log.entries()[0].level, ContainerLog::LogLevel::warning);
    // A missing root is an error; the constructor does not create it.
    EXPECT_THROW(FilesystemEntityStore<StoredNote>(tempPath() / "missing", "note", log.logger()), fs::filesystem_error);
}

// Kills a process that is rewriting one entity without pause, then checks that a new store still
// finds a complete file.
TEST_F(EntityStoreTest, AWriterKilledMidWayLeavesAWholeEntity) {
    open().create({"web", "0"});
    for (int round = 0; round < 3; ++round) {
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        // The child stays in the endless loop until it is killed, so it does not return into the
        // test framework, whose teardown would remove the folder the parent still uses.
        if (writer == 0) {
            FilesystemEntityStore<StoredNote> store(tempPath(), "note", ContainerLog::Logger("child"));
            for (int count = 1;; ++count) {
                // Lengths run through 100000 to 600000 characters and then 0 (count 7 gives 7 % 7
                // = 0), so successive writes differ in size and a partly written file would be cut
                // off.
                store.upsert({"web", std::string(static_cast<std::size_t>(count % 7) * 100000, 'x')});
            }
        }
        // The waits are 100, 170 and 240 milliseconds, so the kill falls at different points.
        // Waiting for the child afterwards ensures it is gone before the folder is read.
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + 70 * round));
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);
        // A truncated file would be skipped on loading, and retrieve would then find nothing.
        EXPECT_TRUE(open().retrieve("web")) << "round " << round;
    }
    // Remains of an interrupted write must not cause warnings either. The streamed text is
    // evaluated only on failure, so at(0) is not reached with an empty log.
    EXPECT_TRUE(log.entries().empty()) << log.entries().at(0).metadata.at("path");
}

} // namespace
} // namespace ContainerPersistence
