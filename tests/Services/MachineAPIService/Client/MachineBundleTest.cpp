/*
 * Checks the folder that holds a machine on disk: its JSON documents, the programs in
 * sbin.machine, the marker and the root image. Each test has a temporary folder with stock
 * programs under resources, works on a bundle at machines/dev through create or sync, and reads
 * files back as well as asking the bundle. A MachineBundle answers from the disk and not from what
 * it was made with, so tests change files beneath an existing object and see the change. Where an
 * operation fails, the files left behind tell how far it went.
 */
#include "Services/MachineAPIService/Client/MachineBundle.h"

#include "MachineFixtures.h"

#include "Cofferly/ContainerRuntimeError.h"

#include "support/CaseName.h"
#include "support/TemporaryDirectory.h"

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace MachineAPIClient {
namespace {

namespace fs = std::filesystem;
using ContainerPersistence::MachineConfig;
using ContainerResource::Filesystem;
using pallinor::test::readFile;
using pallinor::test::writeFile;

// On a failed stat the expectation is recorded and a zeroed struct comes back, so callers go on
// with size 0 and mode 0.
struct stat statusOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status;
}

// The mask keeps the permission, set-id and sticky bits and drops the file type: 0100644 becomes
// 0644.
mode_t modeOf(const fs::path& path) {
    return statusOf(path).st_mode & 07777;
}

// umask can be read only by setting it, so it is put to 0 and restored at once. With a mask of 022
// the result is 0666 & ~022 = 0644. The mask belongs to the whole process, so a file made by
// another thread in between would be made without it.
mode_t defaultFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

MachineConfig settings(std::int64_t cpus) {
    return MachineConfig(cpus, ContainerPersistence::MemorySize("2g"), std::nullopt, std::nullopt, std::nullopt);
}

class MachineBundleTest : public pallinor::test::TemporaryDirectoryTest {
protected:
    // The modes 0700 and 0750 differ from each other and from what a new file gets, so a test can
    // see that a copy kept its source's mode.
    void SetUp() override {
        fs::create_directory(resourceRoot());
        writeFile(resourceRoot() / "init", "stock init");
        fs::permissions(resourceRoot() / "init", fs::perms(0700));
        writeFile(resourceRoot() / "create-user.sh", "stock script");
        fs::permissions(resourceRoot() / "create-user.sh", fs::perms(0750));
    }

    fs::path resourceRoot() const { return tempPath() / "resources"; }
    // Its parent, machines, is not made in SetUp, so create and sync have to make the folders
    // above the bundle too.
    fs::path bundlePath() const { return tempPath() / "machines" / "dev"; }
    fs::path sbin(std::string_view name) const { return bundlePath() / "sbin.machine" / name; }

    MachineBundle create(const std::optional<MachineResources>& resources = std::nullopt,
                         const std::string& id = "dev") const {
        return MachineBundle::create(bundlePath(), test::sampleConfiguration(id), resourceRoot(), resources,
                                     settings(2));
    }

    // A sparse image: 64 MiB long, one page written.
    Filesystem rootImage(std::vector<std::string> options) const {
        const fs::path image = tempPath() / "image.ext4";
        if (!fs::exists(image)) {
            const int descriptor = ::open(image.c_str(), O_WRONLY | O_CREAT, 0644);
            EXPECT_GE(descriptor, 0);
            // The length is 64 << 20 = 67,108,864 bytes, but only the 4,096 bytes written at
            // offset 1 MiB need blocks, which leaves a large gap between length and allocation for
            // the disk size check.
            EXPECT_EQ(::ftruncate(descriptor, 64 << 20), 0);
            EXPECT_EQ(::pwrite(descriptor, std::string(4096, 'x').data(), 4096, 1 << 20), 4096);
            ::close(descriptor);
        }
        return Filesystem::block("ext4", image.string(), "/", std::move(options), Filesystem::CacheMode::automatic,
                                 Filesystem::SyncMode::full);
    }
};

TEST_F(MachineBundleTest, CreateWritesTheDefinitionSettingsProgramsAndAnEmptyMarker) {
    const pallinor::Date before = pallinor::Date::now();
    const MachineBundle bundle = create();
    EXPECT_EQ(bundle.path, bundlePath());
    EXPECT_EQ(pallinor::test::fileNamesIn(bundlePath()),
              (std::vector<std::string>{"boot-config.json", "config.json", "machine.initialized", "sbin.machine"}));

    const std::string config = readFile(bundlePath() / "config.json");
    EXPECT_TRUE(config.starts_with(R"({"configuration":{"id":"dev",)")) << config;
    EXPECT_EQ(config.find('\n'), std::string::npos);
    EXPECT_EQ(bundle.configuration().id(), "dev");
    ASSERT_TRUE(bundle.createdDate());
    EXPECT_GE(*bundle.createdDate(), before);
    EXPECT_LE(*bundle.createdDate(), pallinor::Date::now());
    EXPECT_EQ(readFile(bundlePath() / "boot-config.json"), pallinor::encodeJson(settings(2)));
    EXPECT_EQ(bundle.bootConfig().cpus(), 2);
    EXPECT_EQ(modeOf(bundlePath() / "config.json"), defaultFileMode());
    EXPECT_EQ(modeOf(bundlePath() / "boot-config.json"), defaultFileMode());

    EXPECT_EQ(readFile(sbin("init")), "stock init");
    EXPECT_EQ(modeOf(sbin("init")), 0700u);
    EXPECT_EQ(readFile(sbin("create-user.sh")), "stock script");
    EXPECT_EQ(readFile(bundlePath() / "machine.initialized"), "");
    EXPECT_EQ(modeOf(sbin("create-user.sh")), 0750u);
    EXPECT_FALSE(bundle.initialized());
    EXPECT_FALSE(bundle.diskSize());
    EXPECT_THROW((void)bundle.machineRootfs(), fs::filesystem_error);
    EXPECT_EQ(bundle.bootLog(), bundlePath() / "vminitd.log");
    EXPECT_EQ(bundle.stdioLog(), bundlePath() / "stdio.log");

    bundle.set(settings(3));
    EXPECT_EQ(bundle.load<MachineConfig>(MachineBundle::bootConfigFile).cpus(), 3);
    bundle.write("extra.json", MachineResources{.shell = "/bin/sh"});
    EXPECT_EQ(bundle.load<MachineResources>("extra.json").shell, "/bin/sh");
}

// An artifact's script is written anew with mode 0755; the stock one is copied and keeps its 0750,
// so the mode tells which source was used even apart from the text. Resources with no script count
// as no resources here.
TEST_F(MachineBundleTest, TheSetupScriptComesFromTheResourcesOrTheResourceRoot) {
    const struct {
        std::string name;
        std::optional<MachineResources> resources;
        std::string script;
        mode_t mode;
    } rows[] = {
        {"artifact script", MachineResources{.setupScript = "#!/bin/sh\nuseradd dev\n"}, "#!/bin/sh\nuseradd dev\n",
         0755},
        {"resources without a script", MachineResources{.shell = "/bin/zsh"}, "stock script", 0750},
        {"no resources", std::nullopt, "stock script", 0750},
    };
    for (const auto& row : rows) {
        create(row.resources);
        EXPECT_EQ(readFile(sbin("create-user.sh")), row.script) << row.name;
        EXPECT_EQ(modeOf(sbin("create-user.sh")), row.mode) << row.name;
        // create fails on a bundle whose init exists, so each row has to clear the folder.
        MachineBundle(bundlePath()).deleteBundle();
    }
}

// The first character decides, so "1\n" counts, but the whole content has to be valid UTF-8, so
// "1" with the byte FF after it does not. A missing marker reads as false and not as an error.
TEST_F(MachineBundleTest, InitializedWantsUtf8TextBeginningWithOne) {
    const MachineBundle bundle = create();
    const struct {
        std::string name;
        std::optional<std::string> marker;
        bool initialized;
    } rows[] = {
        {"one", "1", true},   {"one and a line end", "1\n", true},     {"zero", "0", false},
        {"empty", "", false}, {"one then a bad byte", "1\xFF", false}, {"missing", std::nullopt, false},
    };
    for (const auto& row : rows) {
        fs::remove(bundlePath() / "machine.initialized");
        if (row.marker) {
            writeFile(bundlePath() / "machine.initialized", *row.marker);
        }
        EXPECT_EQ(bundle.initialized(), row.initialized) << row.name;
    }
}

TEST_F(MachineBundleTest, CreateOverAnExistingInitRewritesTheJsonThenFailsAtTheCopy) {
    create({}, "old");
    // With script and marker gone beforehand, their absence after the failure shows that create
    // stopped at init and made neither.
    fs::remove(sbin("create-user.sh"));
    fs::remove(bundlePath() / "machine.initialized");
    EXPECT_THROW(MachineBundle::create(bundlePath(), test::sampleConfiguration("new"), resourceRoot(), std::nullopt,
                                       settings(5)),
                 fs::filesystem_error);
    const MachineBundle bundle(bundlePath());
    // The new id and CPU count are on disk although create threw: the JSON is written before the
    // programs, and nothing is rolled back.
    EXPECT_EQ(bundle.configuration().id(), "new");
    EXPECT_EQ(bundle.bootConfig().cpus(), 5);
    EXPECT_FALSE(fs::exists(sbin("create-user.sh")));
    EXPECT_FALSE(fs::exists(bundlePath() / "machine.initialized"));
}

TEST_F(MachineBundleTest, SyncRefreshesInitAndMakesOnlyWhatIsMissing) {
    // On an absent bundle sync makes the folder, programs and marker, but no JSON, as it is given
    // no configuration to write.
    MachineBundle::sync(bundlePath(), resourceRoot());
    EXPECT_EQ(pallinor::test::fileNamesIn(bundlePath()),
              (std::vector<std::string>{"machine.initialized", "sbin.machine"}));
    EXPECT_EQ(readFile(sbin("init")), "stock init");
    EXPECT_EQ(readFile(sbin("create-user.sh")), "stock script");
    EXPECT_EQ(readFile(bundlePath() / "machine.initialized"), "");
    MachineBundle(bundlePath()).deleteBundle();

    const MachineBundle bundle = create(MachineResources{.setupScript = "artifact script"});
    writeFile(bundlePath() / "machine.initialized", "1");
    const std::string config = readFile(bundlePath() / "config.json");
    // Only init has to follow the resource root; the script here came from an artifact and the
    // marker says the machine is initialized, so overwriting either would lose the machine's own
    // state.
    writeFile(resourceRoot() / "init", "new init");
    MachineBundle::sync(bundlePath(), resourceRoot());
    EXPECT_EQ(readFile(sbin("init")), "new init");
    EXPECT_EQ(readFile(sbin("create-user.sh")), "artifact script");
    EXPECT_TRUE(bundle.initialized());
    EXPECT_EQ(readFile(bundlePath() / "config.json"), config);
}

TEST_F(MachineBundleTest, ReadsTheLegacyDefinitionAndSetKeepsOnlyADateItCanRead) {
    const MachineBundle bundle = create();
    const std::optional<pallinor::Date> created = bundle.createdDate();
    bundle.set(test::sampleConfiguration("renamed"));
    EXPECT_EQ(bundle.configuration().id(), "renamed");
    EXPECT_EQ(bundle.createdDate(), created);

    // Older bundles hold the bare definition.
    writeFile(bundlePath() / "config.json", pallinor::encodeJson(test::sampleConfiguration("legacy")));
    EXPECT_EQ(bundle.configuration().id(), "legacy");
    EXPECT_EQ(bundle.createdDate(), std::nullopt);

    // The two turns are a missing file and a file cut off after its brace. set must work over both
    // and leave the date out, as there is none it could carry over.
    for (const std::optional<std::string>& content : {std::optional<std::string>(), std::optional<std::string>("{")}) {
        fs::remove(bundlePath() / "config.json");
        if (content) {
            writeFile(bundlePath() / "config.json", *content);
            EXPECT_THROW((void)bundle.configuration(), pallinor::DecodingError);
        }
        bundle.set(test::sampleConfiguration("again"));
        EXPECT_EQ(bundle.configuration().id(), "again");
        EXPECT_TRUE(readFile(bundlePath() / "config.json").starts_with(R"({"configuration":)"));
        EXPECT_EQ(readFile(bundlePath() / "config.json").find("createdDate"), std::string::npos);
    }

    // A definition whose name breaks the rule cannot be read in either form.
    std::string bad = pallinor::encodeJson(test::sampleConfiguration("legacy"));
    bad.replace(bad.find("legacy"), 6, "bad_name");
    writeFile(bundlePath() / "config.json", bad);
    EXPECT_THROW((void)bundle.configuration(), Cofferly::ContainerRuntimeError);
}

TEST_F(MachineBundleTest, SetMachineRootFsClonesOnceAndAddsReadOnlyOnce) {
    const MachineBundle bundle = create();
    // Read-only adds "ro" after the options given, and "rw" stays, so the list becomes rw, ro.
    bundle.setMachineRootFs(rootImage({"rw"}), true);
    const Filesystem rootfs = bundle.machineRootfs();
    EXPECT_EQ(rootfs.options, (std::vector<std::string>{"rw", "ro"}));
    EXPECT_EQ(rootfs.source, (bundlePath() / "rootfs.ext4").string());
    EXPECT_EQ(rootfs.destination, "/");
    const std::string recorded = readFile(bundlePath() / "rootfs.json");

    // The disk size is what the file system allocated, not the length of the sparse image.
    const struct stat copy = statusOf(bundlePath() / "rootfs.ext4");
    // st_blocks counts units of 512 bytes whatever the block size of the file system is.
    EXPECT_EQ(bundle.diskSize(), static_cast<std::uint64_t>(copy.st_blocks) * 512);
    EXPECT_LT(*bundle.diskSize(), static_cast<std::uint64_t>(copy.st_size));

    // The existing copy stops the second call before the record is rewritten, so rootfs.json goes
    // on describing the image that is there.
    EXPECT_THROW(bundle.setMachineRootFs(rootImage({"ro"}), true), fs::filesystem_error);
    EXPECT_EQ(readFile(bundlePath() / "rootfs.json"), recorded);

    fs::remove(bundlePath() / "rootfs.ext4");
    // With "ro" already among the options the flag adds nothing, so the list does not grow to ro,
    // ro.
    bundle.setMachineRootFs(rootImage({"ro"}), true);
    EXPECT_EQ(bundle.machineRootfs().options, (std::vector<std::string>{"ro"}));
    fs::remove(bundlePath() / "rootfs.ext4");
    bundle.setMachineRootFs(rootImage({"ro"}), false);
    EXPECT_EQ(bundle.machineRootfs().options, (std::vector<std::string>{"ro"}));
}

TEST_F(MachineBundleTest, AMarkerThatCannotBeMadeFailsNamingItsPath) {
    const fs::path marker = bundlePath() / "machine.initialized";
    const auto expectMarkerFailure = [&](const std::function<void()>& operation) {
        try {
            operation();
            ADD_FAILURE() << "no error";
        } catch (const Cofferly::ContainerRuntimeError& error) {
            EXPECT_EQ(error.code(), Cofferly::ContainerRuntimeError::Code::internalError);
            EXPECT_EQ(error.message(), "failed to create " + marker.string());
        }
    };
    // A folder at the marker's path cannot be opened as a file for writing, so create gets as far
    // as the marker and fails there.
    fs::create_directories(marker);
    expectMarkerFailure([&] { create(); });
    EXPECT_FALSE(MachineBundle(bundlePath()).initialized());

    // sync makes the marker only when nothing is there; a link into a missing folder is nothing it can open.
    fs::remove(marker);
    fs::create_symlink(bundlePath() / "absent" / "marker", marker);
    expectMarkerFailure([&] { MachineBundle::sync(bundlePath(), resourceRoot()); });
    EXPECT_EQ(readFile(sbin("init")), "stock init");
}

TEST_F(MachineBundleTest, DeleteRemovesEverythingAndFailsTheSecondTime) {
    const MachineBundle bundle = create();
    bundle.setMachineRootFs(rootImage({"rw"}), false);
    bundle.deleteBundle();
    EXPECT_FALSE(fs::exists(bundlePath()));
    // Unlike fs::remove_all, which gives 0 for a missing path, a second delete throws.
    EXPECT_THROW(bundle.deleteBundle(), fs::filesystem_error);
}

} // namespace
} // namespace MachineAPIClient
