/*
 * Checks how Parser turns the texts of mount, volume and tmpfs options into either a Filesystem,
 * for host folders and tmpfs, or a ParsedVolume, which asks for a volume by name. The fixture
 * creates a real folder and a real file, because host paths are checked on disk while the text is
 * read. Tables of rows feed the parameterised tests, and "{root}" in a row is replaced only when
 * the test runs, since the folder is not known when the tables are built. Refusals are compared by
 * their full message.
 */
#include "Services/ContainerAPIService/Client/ParserMounts.h"

#include "ParserTestSupport.h"

#include "ContainerPersistence/Measurement.h"

#include "app/base/UUID.h"

#include "support/CaseName.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace ContainerAPIClient {
namespace {

using ContainerResource::Filesystem;
using List = std::vector<std::string>;
using test::FailureCase;
using test::invalidArgumentMessage;

// Every "{root}" in the text becomes the test's working folder, which holds the folder "dir" and the file "file".
std::string placed(std::string text, const std::string& root) {
    // The search resumes behind the inserted text, so a root that itself contained "{root}" could
    // not make the loop endless. With the root "/t", "{root}/dir" becomes "/t/dir" and the search
    // goes on at index 2.
    for (std::size_t at = text.find("{root}"); at != std::string::npos; at = text.find("{root}", at + root.size())) {
        // 6 is the length of "{root}".
        text.replace(at, 6, root);
    }
    return text;
}

// Works on its own copy. The order in which a mount's options come out is thereby left open, but a
// row must list its options in sorted order.
List sorted(List options) {
    std::sort(options.begin(), options.end());
    return options;
}

// A generated name is a UUID in its 36-character form with hyphens. The letter test comes on top
// because the name must be in lower case.
bool isAnonymousName(const std::string& name) {
    return name.size() == 36 && std::none_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; }) &&
           pallinor::UUID::parse(name).has_value();
}

class MountFolderTest : public test::WorkingFolderTest {
protected:
    void SetUp() override {
        // The base has to set up first, as it provides the folder in which the two items are
        // created.
        test::WorkingFolderTest::SetUp();
        std::filesystem::create_directory(tempPath() / "dir");
        pallinor::test::writeFile(tempPath() / "file", "x");
    }
    std::string at(const std::string& text) const { return placed(text, root()); }
};

// Source may hold "{root}", but destination is compared exactly as written, and tmpfs false stands
// for a virtiofs share.
struct FilesystemCase {
    std::string name;
    std::string text;
    bool tmpfs;
    std::string source;
    std::string destination;
    List options;
};

class MountFilesystemTest : public MountFolderTest, public ::testing::WithParamInterface<FilesystemCase> {};

TEST_P(MountFilesystemTest, ReadsTheDirectives) {
    const FilesystemCase& row = GetParam();
    const VolumeOrFilesystem parsed = Parser::mount(at(row.text));
    // Stops the test on the wrong alternative; std::get would otherwise throw without saying which
    // expectation failed.
    ASSERT_TRUE(std::holds_alternative<Filesystem>(parsed));
    const Filesystem& filesystem = std::get<Filesystem>(parsed);
    EXPECT_EQ(filesystem.isTmpfs(), row.tmpfs);
    EXPECT_EQ(filesystem.isVirtiofs(), !row.tmpfs);
    EXPECT_EQ(filesystem.source, at(row.source));
    EXPECT_EQ(filesystem.destination, row.destination);
    EXPECT_EQ(sorted(filesystem.options), row.options);
}

// "ro" counts by its presence, so "ro=false" still makes the mount read-only. A relative source is
// made absolute and "dir/../dir" shrinks to "dir". Empty pieces between commas are skipped, and of
// two targets the later one stays. A tmpfs size is cut down to whole mebibytes and written in
// bytes: 64m is 64 * 1048576 = 67108864, 1536k is one and a half mebibytes and gives 1048576, and
// 512k gives 0.
INSTANTIATE_TEST_SUITE_P(
    Table, MountFilesystemTest,
    ::testing::Values(
        FilesystemCase{"no_type_is_a_bind_mount", "source={root}/dir,target=/data", false, "{root}/dir", "/data", {}},
        FilesystemCase{
            "readonly_adds_ro", "source={root}/dir,target=/data,readonly", false, "{root}/dir", "/data", {"ro"}},
        FilesystemCase{"ro_ignores_its_value", "src={root}/dir,dst=/d,ro=false", false, "{root}/dir", "/d", {"ro"}},
        FilesystemCase{"bind_relative_to_the_working_folder",
                       "type=bind,source=dir/../dir,target=/d",
                       false,
                       "{root}/dir",
                       "/d",
                       {}},
        FilesystemCase{"empty_pieces_skipped",
                       ",,type=virtiofs,,source={root}/dir,destination=/d,",
                       false,
                       "{root}/dir",
                       "/d",
                       {}},
        FilesystemCase{
            "a_later_directive_wins", "target=/a,source={root}/dir,target=/b", false, "{root}/dir", "/b", {}},
        FilesystemCase{"tmpfs_size_and_mode",
                       "type=tmpfs,target=/run,size=64m,mode=1777",
                       true,
                       "",
                       "/run",
                       {"mode=1777", "size=67108864"}},
        FilesystemCase{
            "tmpfs_size_in_whole_mebibytes", "type=tmpfs,target=/t,size=1536k", true, "", "/t", {"size=1048576"}},
        FilesystemCase{"tmpfs_size_below_a_mebibyte", "type=tmpfs,target=/t,size=512k", true, "", "/t", {"size=0"}}),
    pallinor::test::CaseName());

TEST_F(MountFolderTest, VolumeMountsAreRequestsByName) {
    const VolumeOrFilesystem named = Parser::mount("type=volume,source=data,target=/d,ro");
    ASSERT_TRUE(std::holds_alternative<ParsedVolume>(named));
    EXPECT_EQ(std::get<ParsedVolume>(named).name, "data");
    EXPECT_EQ(std::get<ParsedVolume>(named).destination, "/d");
    EXPECT_EQ(std::get<ParsedVolume>(named).options, List{"ro"});
    EXPECT_FALSE(std::get<ParsedVolume>(named).isAnonymous);

    // Without a source the parser makes up a name, a different one for each call even when the
    // texts are equal.
    const VolumeOrFilesystem first = Parser::mount("type=volume,target=/d");
    const VolumeOrFilesystem second = Parser::mount("type=volume,target=/d");
    ASSERT_TRUE(std::holds_alternative<ParsedVolume>(first) && std::holds_alternative<ParsedVolume>(second));
    EXPECT_TRUE(std::get<ParsedVolume>(first).isAnonymous);
    EXPECT_TRUE(isAnonymousName(std::get<ParsedVolume>(first).name)) << std::get<ParsedVolume>(first).name;
    EXPECT_NE(std::get<ParsedVolume>(first).name, std::get<ParsedVolume>(second).name);
}

TEST_F(MountFolderTest, AHostPathIsTakenUnderTheBaseFolderWhenGiven) {
    const pallinor::FilePath base(root());
    // With a base folder even a path that starts with "/" is taken below it: "/dir/." becomes the
    // root followed by "/dir".
    const VolumeOrFilesystem mounted = Parser::mount("source=/dir/.,target=/d", base);
    EXPECT_EQ(std::get<Filesystem>(mounted).source, root() + "/dir");
    const VolumeOrFilesystem shared = Parser::volume("/file:/f", base);
    EXPECT_EQ(std::get<Filesystem>(shared).source, root() + "/file");
    // Here the base is already "dir", so the parser looks for "dir/dir", which does not exist. The
    // message quotes the path as the user typed it, without the base.
    EXPECT_EQ(invalidArgumentMessage([&] { Parser::volume("/dir:/d", pallinor::FilePath(root() + "/dir")); }),
              "path '/dir' does not exist");
}

class MountFailureTest : public MountFolderTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(MountFailureTest, RefusesWithItsText) {
    // The expected message goes through the same replacement as the input, because several
    // messages quote the path or the whole mount text.
    EXPECT_EQ(invalidArgumentMessage([&] { Parser::mounts({at(GetParam().text)}); }), at(GetParam().message));
}

// Some messages depend on which check meets the fault first: an unsupported type is "unknown" when
// a source directive is read with it, and "unsupported" without one. A mount without a type is
// called virtiofs, while an explicit bind keeps its own name. A directive with a second "=" is
// refused as if its value were missing. 8192p is 2^13 * 2^50 = 2^63, one more than a signed 64-bit
// number holds. The message for the missing source starts with a blank because the empty path
// stands before it.
INSTANTIATE_TEST_SUITE_P(
    Table, MountFailureTest,
    ::testing::Values(
        FailureCase{"empty", "", "invalid mount format: "},
        FailureCase{"only_commas", ",,", "invalid mount format: ,,"},
        FailureCase{"bind_of_a_file", "type=bind,source={root}/file,target=/h",
                    "path '{root}/file' is not a directory"},
        FailureCase{"missing_host_folder", "source=missing,target=/m", "path 'missing' does not exist"},
        FailureCase{"tmpfs_with_source", "type=tmpfs,source=x,target=/t", "cannot specify source for tmpfs mount"},
        FailureCase{"size_on_bind", "type=bind,target=/t,size=1g", "unsupported option size for bind mount"},
        FailureCase{"mode_without_type", "target=/t,mode=1777", "unsupported option mode for virtiofs mount"},
        FailureCase{"unsupported_type", "type=nfs,target=/t", "unsupported mount type nfs"},
        FailureCase{"source_with_unknown_type", "type=nfs,source=/x,target=/t", "unknown mount type nfs"},
        FailureCase{"unknown_directive", "tgt=/t", "unknown directive tgt when parsing mount tgt=/t"},
        FailureCase{"keys_are_case_sensitive", "Target=/t", "unknown directive Target when parsing mount Target=/t"},
        FailureCase{"directive_without_value", "target", "invalid directive format missing value target in target"},
        FailureCase{"directive_with_two_values", "source={root}/dir,target=/a=b",
                    "invalid directive format missing value target=/a=b in source={root}/dir,target=/a=b"},
        FailureCase{"directive_without_key", "===", "invalid directive format missing value === in ==="},
        FailureCase{"bad_volume_name", "type=volume,source=-bad,target=/d",
                    "invalid volume name '-bad': must match ^[A-Za-z0-9][A-Za-z0-9_.-]*$"},
        FailureCase{"tmpfs_size_overflow", "type=tmpfs,target=/t,size=8192p",
                    "overflow encountered when parsing memory string: 8192p"},
        FailureCase{"no_destination", "source={root}/dir", "mount destination cannot be empty"},
        FailureCase{"tmpfs_without_destination", "type=tmpfs,size=1m", "mount destination cannot be empty"},
        FailureCase{"no_source", "target=/t", " is not an absolute path on the host"},
        FailureCase{"volume_without_destination", "type=volume,source=data", "volume destination cannot be empty"}),
    pallinor::test::CaseName());

// A malformed size leaves the parser as the size reader's own exception type, whereas the overflow
// in the table above arrives as an invalid argument. A caller that handles only the latter would
// miss this one.
TEST_F(MountFolderTest, ASizeTheSizeReaderRefusesKeepsItsOwnError) {
    EXPECT_THROW(Parser::mount("type=tmpfs,target=/t,size=1x"), ContainerPersistence::Measurement::ParseError);
}

TEST_F(MountFolderTest, ListsReadRepeatedMountsOnceAndRepeatedVolumesEachTime) {
    // Equal mount texts are read once. Had both been read, each would have received its own
    // made-up name and two entries would remain.
    EXPECT_EQ(Parser::mounts({"type=volume,target=/d", "type=volume,target=/d"}).size(), 1u);
    // The same path given twice as a volume stays two requests, each with its own anonymous name.
    const std::vector<VolumeOrFilesystem> volumes = Parser::volumes({"/d", "/d"});
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_NE(std::get<ParsedVolume>(volumes[0]).name, std::get<ParsedVolume>(volumes[1]).name);
}

TEST_F(MountFolderTest, AHostSourceThatVanishedIsRefused) {
    const VolumeOrFilesystem shared = Parser::volume("./dir:/d");
    // The folder exists while the text is read and is removed only afterwards, so the refusal must
    // come from the later check. It names the absolute path and not the typed "./dir".
    std::filesystem::remove(tempPath() / "dir");
    EXPECT_EQ(invalidArgumentMessage([&] { Parser::validateMount(shared); }),
              "file path '" + root() + "/dir' does not exist");
}

struct VolumeCase {
    std::string name;
    std::string text;
    // Empty for an anonymous volume, "host:<path>" for a shared host item, else the volume's name.
    std::string source;
    std::string destination;
    // Unlike the mount table, these are compared in the order written: "ro,,nocopy" gives "ro" and
    // then "nocopy".
    List options;
};

class VolumeTest : public MountFolderTest, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(VolumeTest, ReadsTheVolumeText) {
    const VolumeCase& row = GetParam();
    const std::vector<VolumeOrFilesystem> parsed = Parser::volumes({at(row.text)});
    ASSERT_EQ(parsed.size(), 1u);
    if (row.source.starts_with("host:")) {
        ASSERT_TRUE(std::holds_alternative<Filesystem>(parsed[0]));
        const Filesystem& filesystem = std::get<Filesystem>(parsed[0]);
        EXPECT_TRUE(filesystem.isVirtiofs());
        // 5 is the length of "host:", so "host:{root}/dir" leaves "{root}/dir" for the
        // replacement.
        EXPECT_EQ(filesystem.source, at(row.source.substr(5)));
        EXPECT_EQ(filesystem.destination, row.destination);
        EXPECT_EQ(filesystem.options, row.options);
        return;
    }
    ASSERT_TRUE(std::holds_alternative<ParsedVolume>(parsed[0]));
    const ParsedVolume& volume = std::get<ParsedVolume>(parsed[0]);
    EXPECT_EQ(volume.isAnonymous, row.source.empty());
    // An anonymous name differs from run to run, so it is swapped for the row's empty source here
    // and checked for its form below.
    EXPECT_EQ(volume.isAnonymous ? "" : volume.name, row.source);
    if (volume.isAnonymous) {
        EXPECT_TRUE(isAnonymousName(volume.name)) << volume.name;
    }
    EXPECT_EQ(volume.destination, row.destination);
    EXPECT_EQ(volume.options, row.options);
}

// Empty pieces between colons are dropped, so ":/data" and "/data" both leave a destination alone
// and mean an anonymous volume. "." and "./dir" are host paths, while a plain word such as "name"
// is a volume name. A single host file may be shared this way, although a bind mount refuses it.
INSTANTIATE_TEST_SUITE_P(
    Table, VolumeTest,
    ::testing::Values(VolumeCase{"leading_colon_is_anonymous", ":/data", "", "/data", {}},
                      VolumeCase{"destination_alone_is_anonymous", "/data", "", "/data", {}},
                      VolumeCase{"named_with_options", "name:/data:ro,,nocopy", "name", "/data", {"ro", "nocopy"}},
                      VolumeCase{"empty_pieces_skipped", "name::/data", "name", "/data", {}},
                      VolumeCase{"relative_host_folder", "./dir:/data", "host:{root}/dir", "/data", {}},
                      VolumeCase{"dot_is_a_host_path", ".:/data:ro", "host:{root}", "/data", {"ro"}},
                      VolumeCase{"a_host_file_may_be_shared", "{root}/file:/h", "host:{root}/file", "/h", {}}),
    pallinor::test::CaseName());

class VolumeFailureTest : public MountFolderTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(VolumeFailureTest, RefusesWithItsText) {
    EXPECT_EQ(invalidArgumentMessage([&] { Parser::volumes({at(GetParam().text)}); }), at(GetParam().message));
}

// Only colons leave no piece at all, and four pieces are one more than name, destination and
// options. "-bad" fails because a volume name must begin with a letter or digit.
INSTANTIATE_TEST_SUITE_P(
    Table, VolumeFailureTest,
    ::testing::Values(FailureCase{"empty", "", "invalid volume format "},
                      FailureCase{"only_colons", ":::", "invalid volume format :::"},
                      FailureCase{"four_pieces", "a:b:c:d", "invalid volume format a:b:c:d"},
                      FailureCase{"bad_volume_name", "-bad:/d",
                                  "invalid volume name '-bad': must match ^[A-Za-z0-9][A-Za-z0-9_.-]*$"},
                      FailureCase{"missing_host_path", "./missing:/d", "path './missing' does not exist"}),
    pallinor::test::CaseName());

TEST(TmpfsMountsTest, ReadsEachPathOnceAndNeedsADestination) {
    // A repeated path is dropped and the others keep the order in which they first appear.
    const std::vector<Filesystem> mounts = Parser::tmpfsMounts({"/run", "/run", "/tmp"});
    ASSERT_EQ(mounts.size(), 2u);
    EXPECT_EQ(mounts[0].destination, "/run");
    EXPECT_EQ(mounts[1].destination, "/tmp");
    for (const Filesystem& mount : mounts) {
        EXPECT_TRUE(mount.isTmpfs());
        // The short form sets the source to "tmpfs", while a mount text with type=tmpfs leaves it
        // empty.
        EXPECT_EQ(mount.source, "tmpfs");
        EXPECT_TRUE(mount.options.empty());
    }
    // One empty entry refuses the whole list, even after a good one.
    EXPECT_EQ(invalidArgumentMessage([] { Parser::tmpfsMounts({"/run", ""}); }), "mount destination cannot be empty");
}

TEST(MountTypesTest, KnowsTheThreeMountTypes) {
    for (const char* type : {"virtiofs", "bind", "tmpfs"}) {
        EXPECT_TRUE(Parser::validMountType(type)) << type;
    }
    // "volume" is not among the valid types although a mount text may use it: such a text becomes
    // a ParsedVolume and not a Filesystem.
    EXPECT_FALSE(Parser::validMountType("volume"));
    EXPECT_FALSE(Parser::validMountType("Bind"));
    // This default is why a mount text without a type is read, and named in messages, as virtiofs.
    EXPECT_EQ(Parser::defaultDirectives().at("type"), "virtiofs");
}

} // namespace
} // namespace ContainerAPIClient
