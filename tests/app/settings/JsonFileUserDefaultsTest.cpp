/*
 * Checks the settings store that keeps its values in one JSON file, working on real files in a
 * temporary folder. A typical test changes values through one store and then opens a fresh store
 * on the same path, so what is compared has been through the disk and not just through memory.
 * Problems are followed in two ways: by a handler passed to the constructor, which collects them
 * in a vector, and by loadProblem(), which tells about opening only. Later tests let two stores,
 * two threads or a forked process save to one file, and most of these read the result back with
 * valuesOnDisk().
 */
#include "app/settings/JsonFileUserDefaults.h"

#include "support/CaseName.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace pallinor {
namespace {

namespace fs = std::filesystem;
using Value = UserDefaults::Value;

// Masks the file type out of st_mode and leaves the permission bits with setuid, setgid and
// sticky, so a result can be compared with 0600 directly. A failed stat is reported here and
// yields 0, since the struct starts zeroed.
mode_t modeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

class JsonFileUserDefaultsTest : public test::TemporaryDirectoryTest {
protected:
    fs::path file() const { return tempPath() / "defaults.json"; }
};

TEST_F(JsonFileUserDefaultsTest, ValuesSurviveAReloadWithTheirTypes) {
    // Values that a careless JSON round trip would change: the largest 64-bit integer does not fit
    // a double exactly, 2.0 could come back as an integer, infinity has no JSON number, and the
    // bytes 0xFE and 0xFF are not valid UTF-8.
    const UserDefaults::Values values{
        {"bool", false},
        {"integer", std::numeric_limits<std::int64_t>::max()},
        {"wholeDouble", 2.0},
        {"infinity", -HUGE_VAL},
        {"string", std::string("line\nbreak \"quoted\"")},
        {"data", UserDefaults::Data{0x00, 0x01, 0xFE, 0xFF}},
        {"stringList", UserDefaults::StringList{"b", "a"}},
        {"stringMap", UserDefaults::StringMap{{"b", "2"}, {"a", "1"}}},
    };
    {
        JsonFileUserDefaults defaults(file());
        for (const auto& [key, value] : values) {
            defaults.setValue(key, value);
        }
        // Kept out of the table because NaN is unequal to itself, so the comparison loop below
        // would fail even after a correct reload.
        defaults.setDouble("nan", std::nan(""));
    }
    const JsonFileUserDefaults reloaded(file());
    EXPECT_EQ(reloaded.loadProblem(), std::nullopt);
    for (const auto& [key, value] : values) {
        EXPECT_EQ(reloaded.value(key), value) << key;
    }
    ASSERT_TRUE(reloaded.getDouble("nan"));
    EXPECT_TRUE(std::isnan(*reloaded.getDouble("nan")));
}

TEST_F(JsonFileUserDefaultsTest, WritesOneTypedObjectPerValue) {
    JsonFileUserDefaults defaults(file());
    defaults.setString("s", "x");
    defaults.setDouble("d", 1.0);
    defaults.setInteger("i", 5);
    defaults.setBool("b", true);
    defaults.setData("data", {0x66, 0x6F});
    defaults.setStringList("l", {"x"});
    defaults.setStringMap("m", {{"k", "v"}});
    // The keys come out sorted, not in the order they were set. The two bytes 66 6F fill three
    // Base64 characters and one pad, "Zm8=". The final newline needs its own ordinary literal, as
    // a raw string would hold a backslash and an n.
    EXPECT_EQ(test::readFile(file()), R"({"b":{"bool":true},"d":{"double":1.0},"data":{"data":"Zm8="},)"
                                      R"("i":{"integer":5},"l":{"stringList":["x"]},"m":{"stringMap":{"k":"v"}},)"
                                      R"("s":{"string":"x"}})"
                                      "\n");
}

TEST_F(JsonFileUserDefaultsTest, WritesAtomicallyIntoPrivateFoldersAndLeavesNoTemporaryFile) {
    const fs::path path = tempPath() / "config" / "Pallinor" / "defaults.json";
    JsonFileUserDefaults defaults(path);
    EXPECT_FALSE(fs::exists(tempPath() / "config")); // nothing is written before a change
    // Forty saves and one removal, so a temporary file left by any of them would show up in the
    // folder listing below.
    for (int width = 0; width < 20; ++width) {
        defaults.setDouble("width", width);
        defaults.setString("name", std::to_string(width));
    }
    defaults.remove("name");
    // The lock file stays next to the settings between saves, so it belongs to the expected
    // listing.
    EXPECT_EQ(test::fileNamesIn(path.parent_path()), (std::vector<std::string>{"defaults.json", "defaults.json.lock"}));
    // Both folders are created by the first save, so the outer one is checked as well as the
    // direct parent.
    EXPECT_EQ(modeOf(tempPath() / "config"), 0700u);
    EXPECT_EQ(modeOf(path.parent_path()), 0700u);
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(JsonFileUserDefaults(path).value("width"), Value(19.0));
}

struct DamagedCase {
    const char* name;
    std::string content; // written to the file; "<folder>" puts a folder in its place
    UserDefaultsError::Kind kind;
    // Values that must still be readable after loading. Empty means that nothing in the file could
    // be used, and then no new defaults.json is expected until the first change.
    UserDefaults::Values kept;
};

class DamagedFileTest : public JsonFileUserDefaultsTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedFileTest, IsSetAsideReportedAndNeverOverwritten) {
    const bool folder = GetParam().content == "<folder>";
    if (folder) {
        fs::create_directory(file());
    } else {
        test::writeFile(file(), GetParam().content);
    }
    std::vector<UserDefaultsError::Kind> reported;
    // The handler has to go in through the constructor, because the file is loaded there and the
    // problem is reported before a later call could register anything.
    JsonFileUserDefaults defaults(file(),
                                  [&](const UserDefaultsError& problem) { reported.push_back(problem.kind()); });

    ASSERT_TRUE(defaults.loadProblem());
    EXPECT_EQ(defaults.loadProblem()->kind(), GetParam().kind);
    EXPECT_EQ(reported, std::vector<UserDefaultsError::Kind>{GetParam().kind});
    for (const auto& [key, value] : GetParam().kept) {
        EXPECT_EQ(defaults.value(key), value) << key;
    }
    // Rows with a damaged value store it under "bad"; it must be absent, not present with some
    // default.
    EXPECT_EQ(defaults.contains("bad"), false);

    // The original is kept aside, byte for byte, under the name the problem gives.
    // When some values were kept they are saved at once, so the damage is not reported again.
    std::vector<std::string> names = test::fileNamesIn(tempPath());
    std::erase(names, "defaults.json.lock");
    // With nothing kept, only the copy set aside is left: "not JSON" gives 1. With values kept
    // there is also a rewritten defaults.json: "unknown type kept apart" gives 2.
    EXPECT_EQ(names.size(), GetParam().kept.empty() ? 1u : 2u) << ::testing::PrintToString(names);
    std::erase(names, "defaults.json");
    ASSERT_EQ(names.size(), 1u);
    // rfind with position 0 can match only at the start, so a result of 0 means that the name
    // begins with this prefix.
    ASSERT_EQ(names.front().rfind("defaults.json.corrupt-", 0), 0u) << names.front();
    const fs::path aside = tempPath() / names.front();
    EXPECT_NE(std::string(defaults.loadProblem()->what()).find("kept as " + aside.string()), std::string::npos)
        << defaults.loadProblem()->what();
    if (folder) {
        EXPECT_TRUE(fs::is_directory(aside));
    } else {
        EXPECT_EQ(test::readFile(aside), GetParam().content);
    }

    // The first change must produce a file that fresh stores load without a problem. The report
    // count stays at 1, so neither this save nor the earlier steps reported the old damage again.
    defaults.setBool("new", true);
    EXPECT_EQ(JsonFileUserDefaults(file()).getBool("new"), true);
    EXPECT_EQ(JsonFileUserDefaults(file()).loadProblem(), std::nullopt);
    EXPECT_EQ(reported.size(), 1u);
}

// The first rows lose the whole document, the last four only the value under "bad". In three of
// those "bad" comes first, so reading must go on past it. An integer may be written 2.0 but not
// 1.5, and "Zm8" fails for want of its pad. The row with bytes after a NUL passes its length, 19 +
// 1 + 22 = 42, because a string built from the bare literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedFileTest,
    ::testing::Values(DamagedCase{"not JSON", "{\"a\":{\"bool\":tr", UserDefaultsError::Kind::corrupt, {}},
                      DamagedCase{"empty file", "", UserDefaultsError::Kind::corrupt, {}},
                      DamagedCase{"NUL bytes after the document",
                                  std::string(R"({"a":{"bool":true}})") + std::string(4, '\0'),
                                  UserDefaultsError::Kind::corrupt,
                                  {}},
                      DamagedCase{"other bytes after the document",
                                  R"({"a":{"bool":true}} {"b":{"bool":true}})",
                                  UserDefaultsError::Kind::corrupt,
                                  {}},
                      DamagedCase{"top level not an object", "[{\"bool\":true}]", UserDefaultsError::Kind::corrupt, {}},
                      // A crash can leave NUL bytes in a file; what follows them is not to be dropped unseen.
                      DamagedCase{"bytes after a NUL",
                                  std::string("{\"a\":{\"bool\":true}}\0{\"bad\":{\"bool\":false}}", 42),
                                  UserDefaultsError::Kind::corrupt,
                                  {}},
                      DamagedCase{"a folder in its place", "<folder>", UserDefaultsError::Kind::unreadable, {}},
                      DamagedCase{"unknown type kept apart",
                                  R"({"a":{"bool":true},"bad":{"date":1},"b":{"string":"x"}})",
                                  UserDefaultsError::Kind::damagedValues,
                                  {{"a", true}, {"b", std::string("x")}}},
                      DamagedCase{"fractional integer",
                                  R"({"bad":{"integer":1.5},"a":{"integer":2.0}})",
                                  UserDefaultsError::Kind::damagedValues,
                                  {{"a", std::int64_t{2}}}},
                      DamagedCase{"text that is not Base64",
                                  R"({"bad":{"data":"Zm8"},"a":{"data":""}})",
                                  UserDefaultsError::Kind::damagedValues,
                                  {{"a", UserDefaults::Data{}}}},
                      DamagedCase{"two types in one value",
                                  R"({"bad":{"bool":true,"integer":1},"a":{"double":"Infinity"}})",
                                  UserDefaultsError::Kind::damagedValues,
                                  {{"a", HUGE_VAL}}}),
    test::CaseName());

// The parent of the path is a plain file, so reading, renaming and writing below it all fail. The
// store must still work from memory, and must report once over opening and the change together,
// not once for each.
TEST_F(JsonFileUserDefaultsTest, AFileThatCannotBeSetAsideIsNeverWritten) {
    test::writeFile(tempPath() / "plain", "not a folder");
    const fs::path path = tempPath() / "plain" / "defaults.json"; // unreadable, and cannot be renamed either
    std::vector<UserDefaultsError::Kind> reported;
    JsonFileUserDefaults defaults(path, [&](const UserDefaultsError& problem) { reported.push_back(problem.kind()); });
    defaults.setBool("kept", true);
    EXPECT_EQ(defaults.getBool("kept"), true);
    EXPECT_EQ(reported, std::vector<UserDefaultsError::Kind>{UserDefaultsError::Kind::notSetAside});
    EXPECT_EQ(test::readFile(tempPath() / "plain"), "not a folder");
}

TEST_F(JsonFileUserDefaultsTest, AFailedSaveIsReportedAndTheChangeKeptInMemory) {
    const fs::path path = tempPath() / "later" / "defaults.json";
    std::vector<std::string> reported;
    JsonFileUserDefaults defaults(path, [&](const UserDefaultsError& problem) {
        EXPECT_EQ(problem.kind(), UserDefaultsError::Kind::notSaved);
        reported.push_back(problem.what());
    });
    // Placed only after the store was opened. At that point the folder was merely missing, which
    // is no load problem; now the save cannot create it.
    test::writeFile(tempPath() / "later", "a file where the folder should be");
    defaults.setInteger("count", 3);
    EXPECT_EQ(defaults.getInteger("count"), 3);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].rfind("The settings could not be saved. ", 0), 0u) << reported[0];
    // A failed save does not count as a load problem, even though the handler was called.
    EXPECT_EQ(defaults.loadProblem(), std::nullopt);
    // The failed save leaves no lock or temporary file behind.
    EXPECT_EQ(test::fileNamesIn(tempPath()), std::vector<std::string>{"later"});
}

// What a fresh store of the file reads: the file as every store left it.
UserDefaults::Values valuesOnDisk(const fs::path& file, const std::vector<std::string>& keys) {
    const JsonFileUserDefaults reader(file);
    EXPECT_EQ(reader.loadProblem(), std::nullopt);
    UserDefaults::Values found;
    // Only the listed keys are looked up. A key missing from the file is simply left out of the
    // result, so a test that proves a removal must list the removed key. Repeated keys do no harm,
    // as emplace keeps the first entry.
    for (const std::string& key : keys) {
        if (std::optional<Value> value = reader.value(key)) {
            found.emplace(key, std::move(*value));
        }
    }
    return found;
}

TEST_F(JsonFileUserDefaultsTest, TwoStoresOfOneFileSavingInTurnKeepEveryKeysLastValue) {
    JsonFileUserDefaults first(file());
    JsonFileUserDefaults second(file());
    UserDefaults::Values expected;
    std::vector<std::string> keys;
    for (int save = 0; save < 1000; ++save) {
        JsonFileUserDefaults& store = save % 2 == 0 ? first : second;
        // 14 is even, so the remainder keeps the parity of save and each store writes seven keys
        // of its own. The last value of a key is its last save: 999 % 14 is 5, so "second.5" ends
        // at 999.
        const std::string key = (save % 2 == 0 ? "first." : "second.") + std::to_string(save % 14);
        store.setInteger(key, save);
        expected.insert_or_assign(key, std::int64_t{save});
        keys.push_back(key);
    }
    // "first.0" stays in keys, so its absence from the file is checked too.
    first.remove("first.0");
    expected.erase("first.0");
    EXPECT_EQ(valuesOnDisk(file(), keys), expected);
}

TEST_F(JsonFileUserDefaultsTest, StoresSavingAtOnceFromTwoThreadsLoseNothing) {
    JsonFileUserDefaults first(file());
    JsonFileUserDefaults second(file());
    // Each thread has a store of its own, so this tests the stores against each other and not one
    // store shared by threads.
    const auto saveMany = [](JsonFileUserDefaults& store, const std::string& prefix) {
        for (int save = 0; save < 150; ++save) {
            store.setInteger(prefix + std::to_string(save % 10), save);
        }
    };
    // std::thread copies its arguments; std::ref is needed to hand over the store itself, which
    // the lambda takes by reference.
    std::thread firstWriter(saveMany, std::ref(first), "first.");
    std::thread secondWriter(saveMany, std::ref(second), "second.");
    firstWriter.join();
    secondWriter.join();
    UserDefaults::Values expected;
    std::vector<std::string> keys;
    for (int key = 0; key < 10; ++key) {
        for (const std::string prefix : {"first.", "second."}) {
            // The last ten of the 150 saves are 140 to 149, so key 3 of either prefix ends at 143.
            expected.emplace(prefix + std::to_string(key), std::int64_t{140 + key});
            keys.push_back(prefix + std::to_string(key));
        }
    }
    EXPECT_EQ(valuesOnDisk(file(), keys), expected);
}

TEST_F(JsonFileUserDefaultsTest, ASaveWritesOnlyItsOwnChangesOverNewerValuesOfOthers) {
    JsonFileUserDefaults first(file());
    first.setString("shared", "first");
    first.setString("unknownToSecond", "kept");
    // Opened after both values were written, so it starts with "shared" as "first". From its next
    // change on, the two stores hold different values for that key.
    JsonFileUserDefaults second(file());
    second.setString("shared", "second");
    first.setString("own", "x"); // must not write its stale "shared" back
    second.remove("unknownToSecond");
    EXPECT_EQ(valuesOnDisk(file(), {"shared", "own", "unknownToSecond"}),
              (UserDefaults::Values{{"shared", std::string("second")}, {"own", std::string("x")}}));
}

TEST_F(JsonFileUserDefaultsTest, AFileDamagedWhileOpenIsSetAsideAtTheNextSaveAndReplacedByThisStore) {
    std::vector<UserDefaultsError::Kind> reported;
    JsonFileUserDefaults defaults(file(),
                                  [&](const UserDefaultsError& problem) { reported.push_back(problem.kind()); });
    defaults.setBool("before", true);
    // "{}" alone would be a valid empty document; the eight NUL bytes after it make the file
    // corrupt.
    test::writeFile(file(), std::string("{}") + std::string(8, '\0'));
    defaults.setBool("after", true);
    EXPECT_EQ(reported, std::vector<UserDefaultsError::Kind>{UserDefaultsError::Kind::corrupt});
    // The damage was met while saving. Opening had gone well, so loadProblem() stays empty
    // although the handler was called.
    EXPECT_EQ(defaults.loadProblem(), std::nullopt);
    // "before" was no longer in the damaged file, so it can only have come from the memory of this
    // store.
    EXPECT_EQ(valuesOnDisk(file(), {"before", "after"}), (UserDefaults::Values{{"before", true}, {"after", true}}));
    EXPECT_EQ(test::fileNamesIn(tempPath()).size(), 3u); // the file, its lock and the damaged copy
}

TEST_F(JsonFileUserDefaultsTest, OpeningRemovesTheTemporaryFilesOfKilledSavesOnly) {
    JsonFileUserDefaults(file()).setBool("kept", true);
    // A leftover is known by its name: a dot, the settings file's name, ".tmp-" and twelve
    // hexadecimal digits. Its content does not matter, half written or empty. The file for
    // ".other.json" has the same form but belongs to other settings and must stay.
    test::writeFile(tempPath() / ".defaults.json.tmp-0123456789ab", "{\"half\":");
    test::writeFile(tempPath() / ".defaults.json.tmp-ba9876543210", "");
    test::writeFile(tempPath() / ".other.json.tmp-0123456789ab", "not ours");
    const JsonFileUserDefaults reopened(file());
    EXPECT_EQ(reopened.getBool("kept"), true);
    EXPECT_EQ(test::fileNamesIn(tempPath()),
              (std::vector<std::string>{".other.json.tmp-0123456789ab", "defaults.json", "defaults.json.lock"}));
}

TEST_F(JsonFileUserDefaultsTest, AWriterKilledWhileSavingLeavesAValidFileAndTheNextOpenCleansUp) {
    for (int round = 0; round < 5; ++round) {
        const pid_t writer = ::fork();
        // This has to stop the test. With -1 as the process ID, the kill below would signal every
        // process it is allowed to reach.
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            // The child never leaves the loop below, so it cannot return into the test runner and
            // run the remaining tests a second time.
            JsonFileUserDefaults store(file());
            // Large values keep each save long enough for the kill to land inside one.
            for (std::int64_t count = 1;; ++count) {
                // The length goes through 200000 to 600000 characters; count 4 gives 600000 and
                // count 5 gives 200000 again.
                store.setString("payload", std::string(static_cast<std::size_t>(200000 + count % 5 * 100000), 'x'));
                // Saved after the payload, so a file that has a count has a payload too. The check
                // after the kill relies on this order.
                store.setInteger("count", count);
            }
        }
        // Ready once the writer has saved a few times, whatever the machine's speed.
        const std::int64_t target = 3 + round;
        // Each look opens a fresh store to read the file as it is now; value_or(0) covers the time
        // before the first count is saved.
        while (JsonFileUserDefaults(file()).getInteger("count").value_or(0) < target) {
            std::this_thread::yield();
        }
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);
        // The child has been waited for, so nothing else is writing when the file and the folder
        // are checked.
        const JsonFileUserDefaults reopened(file());
        EXPECT_EQ(reopened.loadProblem(), std::nullopt) << "round " << round;
        EXPECT_TRUE(reopened.getString("payload")) << "round " << round;
        EXPECT_EQ(test::fileNamesIn(tempPath()), (std::vector<std::string>{"defaults.json", "defaults.json.lock"}))
            << "round " << round;
    }
}

using test::ScopedEnvironment;

TEST(JsonFileUserDefaultsPathTest, FollowsXDGConfigHomeElseTheHomeFolder) {
    const ScopedEnvironment configHome("XDG_CONFIG_HOME");
    const ScopedEnvironment home("HOME");
    ::setenv("HOME", "/home/someone", 1);
    ::setenv("XDG_CONFIG_HOME", "/etc/xdg-user", 1);
    EXPECT_EQ(JsonFileUserDefaults::defaultPath(), "/etc/xdg-user/Pallinor/defaults.json");
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    // The XDG rules accept absolute paths only, so a relative value is ignored as if it were unset
    // and the path falls back to .config in the home folder.
    EXPECT_EQ(JsonFileUserDefaults::defaultPath(), "/home/someone/.config/Pallinor/defaults.json");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(JsonFileUserDefaults::defaultPath(), "/home/someone/.config/Pallinor/defaults.json");
}

} // namespace
} // namespace pallinor
