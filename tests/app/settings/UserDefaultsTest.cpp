/*
 * Holds the in-memory store and the JSON file store to one common behaviour. The tests written
 * with TEST_P run once for each, through a UserDefaults pointer that the fixture makes anew for
 * every test. They cover typed reads, exact keys and change handlers; the last test needs no file
 * and uses the in-memory store alone.
 */
#include "app/settings/InMemoryUserDefaults.h"
#include "app/settings/JsonFileUserDefaults.h"

#include "support/CaseName.h"
#include "support/TemporaryDirectory.h"

#include <thread>

#include <gtest/gtest.h>

namespace pallinor {
namespace {

using Value = UserDefaults::Value;

// One store under test. make returns a new, empty store; the folder is there for stores that need
// a file, and the in-memory one ignores it.
struct Implementation {
    const char* name;
    std::function<std::unique_ptr<UserDefaults>(const std::filesystem::path& folder)> make;
};

class UserDefaultsTest : public test::TemporaryDirectoryTest, public ::testing::WithParamInterface<Implementation> {
protected:
    // Can call tempPath() because the base class is constructed before this member. The store is
    // also destroyed before the base is.
    std::unique_ptr<UserDefaults> defaults_ = GetParam().make(tempPath());
};

INSTANTIATE_TEST_SUITE_P(Both, UserDefaultsTest,
                         ::testing::Values(Implementation{"in memory",
                                                          [](const auto&) {
                                                              return std::make_unique<InMemoryUserDefaults>();
                                                          }},
                                           Implementation{"json file",
                                                          [](const std::filesystem::path& folder) {
                                                              return std::make_unique<JsonFileUserDefaults>(
                                                                  folder / "defaults.json");
                                                          }}),
                         test::CaseName());

// What each typed getter finds under the key, in the order of the value types.
std::vector<std::optional<Value>> typedReads(const UserDefaults& defaults, const std::string& key) {
    // The getters return optionals of different types. Turning each into an optional Value lets
    // them share one vector and be compared at once.
    const auto wrap = [](const auto& read) {
        return read ? std::optional<Value>(*read) : std::nullopt;
    };
    // The order must match the alternatives of Value, because the test below uses value.index() as
    // the position in this vector.
    return {wrap(defaults.getBool(key)),     wrap(defaults.getInteger(key)), wrap(defaults.getDouble(key)),
            wrap(defaults.getString(key)),   wrap(defaults.getData(key)),    wrap(defaults.getStringList(key)),
            wrap(defaults.getStringMap(key))};
}

TEST_P(UserDefaultsTest, ReadsBackEachTypeAndNothingAsAnotherType) {
    // Empty strings, data, lists and maps are included because they must read as present, unlike a
    // missing key. The "ber" literal stands apart because b and e are hexadecimal digits and would
    // otherwise be taken into the escape before them.
    const std::vector<Value> values{true,
                                    false,
                                    std::int64_t{0},
                                    std::numeric_limits<std::int64_t>::min(),
                                    2.0, // a whole double stays a double
                                    -1.5,
                                    std::string(),
                                    std::string("\xC3\xBC"
                                                "ber"),
                                    UserDefaults::Data{0x00, 0xFF, 0x0A},
                                    UserDefaults::Data{},
                                    UserDefaults::StringList{"a", ""},
                                    UserDefaults::StringList{},
                                    UserDefaults::StringMap{{"k", "v"}, {"", ""}},
                                    UserDefaults::StringMap{}};
    for (const Value& value : values) {
        SCOPED_TRACE(value.index());
        // The same key is used throughout, so each value must also fully replace one that may have
        // had another type.
        defaults_->setValue("key", value);
        std::vector<std::optional<Value>> expected(std::variant_size_v<Value>);
        // Only the slot of the value's own type is filled. For the integer 0 that is slot 1, so a
        // getDouble or getBool that converted it would fail the comparison.
        expected[value.index()] = value;
        EXPECT_EQ(typedReads(*defaults_, "key"), expected);
        EXPECT_EQ(defaults_->value("key"), value);
        EXPECT_TRUE(defaults_->contains("key"));
    }
    defaults_->remove("key");
    EXPECT_EQ(typedReads(*defaults_, "key"), std::vector<std::optional<Value>>(std::variant_size_v<Value>));
    EXPECT_FALSE(defaults_->contains("key"));
}

// Everything is set before anything is read, so keys that were folded together would show:
// ignoring case, "Key" would read 3 instead of 2. The last check makes sure that a dotted key does
// not create its first part.
TEST_P(UserDefaultsTest, KeysAreTakenExactly) {
    defaults_->setInteger("savedSplitWidth.containers.sidebar", 1);
    defaults_->setInteger("Key", 2);
    defaults_->setInteger("key", 3);
    defaults_->setInteger(" key ", 4);
    EXPECT_EQ(defaults_->getInteger("savedSplitWidth.containers.sidebar"), 1);
    EXPECT_EQ(defaults_->getInteger("Key"), 2);
    EXPECT_EQ(defaults_->getInteger("key"), 3);
    EXPECT_EQ(defaults_->getInteger(" key "), 4);
    EXPECT_EQ(defaults_->getInteger("savedSplitWidth"), std::nullopt);
}

TEST_P(UserDefaultsTest, ChangeHandlersRunAfterEachRealChangeOnTheChangingThread) {
    std::vector<std::string> calls;
    std::optional<Value> seenInside;
    std::thread::id callingThread;
    // The returned subscription must be held for as long as calls are wanted, since resetting it
    // ends them.
    UserDefaults::Subscription subscription = defaults_->subscribe([&](const std::string& key) {
        calls.push_back(key);
        seenInside = defaults_->value(key); // the store is not locked while handlers run
        callingThread = std::this_thread::get_id();
    });
    std::vector<std::string> secondCalls;
    UserDefaults::Subscription second =
        defaults_->subscribe([&](const std::string& key) { secondCalls.push_back(key); });

    defaults_->setDouble("width", 300.0);
    EXPECT_EQ(seenInside, Value(300.0));
    defaults_->setDouble("width", 300.0); // the same value: no change
    defaults_->setInteger("width", 300);  // another type is a change
    defaults_->remove("width");
    // The handler already sees no value, so it runs after the removal and not before it.
    EXPECT_EQ(seenInside, std::nullopt);
    defaults_->remove("width"); // nothing to remove
    // Five calls, three changes: the first value, the change of type and the removal.
    EXPECT_EQ(calls, (std::vector<std::string>{"width", "width", "width"}));
    EXPECT_EQ(secondCalls, calls);

    // The handler has last run on the test's own thread, so a different ID proves that it ran on
    // the new one. The join makes reading callingThread afterwards free of a race.
    std::thread([&] { defaults_->setBool("other", true); }).join();
    EXPECT_NE(callingThread, std::this_thread::get_id());

    subscription.reset();
    calls.clear();
    // A real change, from true to false, so only the ended subscription can explain that calls
    // stays empty. The second subscription must still get it.
    defaults_->setBool("other", false);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(secondCalls.back(), "other");
}

TEST(UserDefaultsSubscriptionTest, MayOutliveItsStore) {
    UserDefaults::Subscription subscription;
    {
        InMemoryUserDefaults defaults;
        subscription = defaults.subscribe([](const std::string&) {});
    }
    // The store is already gone here, so ending the subscription must not reach into it. The test
    // passes by getting through this line.
    subscription.reset();
}

} // namespace
} // namespace pallinor
