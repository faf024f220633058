#include "app/base/JsonWriter.h"

#include "app/base/JsonReader.h"

#include <gtest/gtest.h>

namespace pallinor {
namespace {

enum class Mode { on, off };

Json toJSON(Mode mode) {
    return mode == Mode::on ? "on" : "off";
}

struct Port {
    std::uint16_t hostPort = 0;
    std::optional<std::string> hostAddress;
    Mode mode = Mode::on;

    Json toJSON() const {
        return ObjectWriter()
            .set("hostPort", hostPort)
            .setOptional("hostAddress", hostAddress)
            .set("mode", mode)
            .take();
    }
};

TEST(ObjectWriterTest, KeepsTheOrderKeysAreSetInAndLeavesAbsentOptionalsOut) {
    const std::optional<std::int64_t> absent;
    const std::optional<std::int64_t> present = -3;
    Json object = ObjectWriter()
                      .set("zeta", true)
                      .setOptional("absent", absent)
                      .set("alpha", std::string("a"))
                      .setOptional("present", present)
                      .set("ratio", 0.5)
                      .set("zeta", false) // replaced in place
                      .take();
    EXPECT_EQ(dumpJson(object), R"({"zeta":false,"alpha":"a","present":-3,"ratio":0.5})");
}

TEST(ObjectWriterTest, WritesNestedRecordsContainersAndEnumerations) {
    const std::vector<Port> ports{{8080, "127.0.0.1", Mode::off}, {53, std::nullopt, Mode::on}};
    const std::map<std::string, std::string> labels{{"b", "2"}, {"a", "1"}};
    const Json object =
        ObjectWriter().set("ports", ports).set("labels", labels).set("big", std::uint64_t{1} << 63).take();
    EXPECT_EQ(encodeJson(object), R"({"ports":[{"hostPort":8080,"hostAddress":"127.0.0.1","mode":"off"},)"
                                  R"({"hostPort":53,"mode":"on"}],"labels":{"a":"1","b":"2"},)"
                                  R"("big":9223372036854775808})");
    // What was written reads back.
    EXPECT_EQ(readJson<std::uint64_t>(object["big"]), std::uint64_t{1} << 63);
    EXPECT_EQ((readJson<std::map<std::string, std::string>>(object["labels"])), labels);
}

} // namespace
} // namespace pallinor
