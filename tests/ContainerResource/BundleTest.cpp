/*
 * Exercises a container bundle, a folder holding a kernel, an initial file system image and
 * optional JSON records, through its real files on disk. The fixture puts source images in one
 * temporary folder and the bundle in another, so a test can tell a copied file from its source.
 * Creation is checked for the files it leaves, their content and the order of its steps: the
 * kernel comes first, then the initial file system, then the configuration. The remaining tests
 * cover cloning the root file system, reading damaged records and using a bundle after its folder
 * is deleted.
 */
#include "ContainerResource/Container/Bundle.h"

#include "Fixtures.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "Cofferly/FileURL.h"

#include "support/CaseName.h"
#include "support/TemporaryDirectory.h"

#include <algorithm>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace ContainerResource {
namespace {

namespace fs = std::filesystem;
using pallinor::decodeJson;
using pallinor::dumpJson;
using pallinor::test::fileNamesIn;
using pallinor::test::readFile;
using pallinor::test::writeFile;

// Read-only is added as a further JSON member; without it the record holds just the required keys.
ContainerConfiguration configuration(bool readOnly) {
    return decodeJson<ContainerConfiguration>(test::configurationJSON(readOnly ? R"(,"readOnly":true)" : ""));
}

// Source images and a kernel in a folder of their own, beside the bundle.
class BundleTest : public pallinor::test::TemporaryDirectoryTest {
protected:
    // Each image has its own text, so reading a file in the bundle tells which source it was
    // copied from.
    void SetUp() override {
        fs::create_directories(tempPath() / "images");
        writeFile(image("vmlinux"), "kernel bytes");
        writeFile(image("init.ext4"), "init image");
        writeFile(image("root.ext4"), "root image");
    }

    fs::path image(const std::string& name) const { return tempPath() / "images" / name; }
    fs::path bundlePath() const { return tempPath() / "bundles" / "c1"; }

    // Points at the source image, not at the bundle; create must store a path to its own copy
    // instead.
    Cofferly::GuestKernel kernel() const {
        return Cofferly::GuestKernel{.path = Cofferly::fileURL(image("vmlinux").string()),
                                     .commandLine = {.kernelArgs = {"console=hvc0"}, .initArgs = {}}};
    }
    Filesystem initfs() const {
        return Filesystem::block("ext4", image("init.ext4").string(), "/", {}, Filesystem::CacheMode::automatic,
                                 Filesystem::SyncMode::full);
    }
    // The default holds only "rw", so an added "ro" can be told from one that was given.
    Filesystem rootfs(std::vector<std::string> options = {"rw"}) const {
        return Filesystem::block("ext4", image("root.ext4").string(), "/", std::move(options),
                                 Filesystem::CacheMode::automatic, Filesystem::SyncMode::full);
    }
    // A virtiofs share of the images folder, unlike the block entry from rootfs(), so the recorded
    // JSON shows which of the two was used.
    Filesystem rootFsOverride() const { return Filesystem::virtiofs(image("").string(), "/", {}); }
};

TEST(BundleLocationsTest, InitialFilesystemIsTheReadOnlyExt4ImageWhetherOrNotItExists) {
    // The trailing slash disappears from the path, as the exact strings below show. Nothing here
    // needs the folder to be on disk.
    const Bundle bundle("/data/c1/");
    const Filesystem initfs = bundle.initialFilesystem();
    // The cache and sync modes are fixed to on and fsync. The fixture's initfs() passes automatic
    // and full to create, but no JSON record of them is among the files written.
    EXPECT_EQ(initfs.type.value, (Filesystem::FSType{Filesystem::FSType::Block{"ext4", Filesystem::CacheMode::on,
                                                                               Filesystem::SyncMode::fsync}})
                                     .value);
    EXPECT_EQ(initfs.source, "/data/c1/initfs.ext4");
    EXPECT_EQ(initfs.destination, "/");
    EXPECT_EQ(initfs.options, std::vector<std::string>{"ro"});
    EXPECT_EQ(bundle.bootlog(), "/data/c1/vminitd.log");
    EXPECT_EQ(bundle.containerRootfsBlock(), "/data/c1/rootfs.ext4");
    EXPECT_EQ(bundle.filePath("extra.json"), "/data/c1/extra.json");
    EXPECT_TRUE(Bundle("relative/c1").path().is_absolute());
}

TEST_F(BundleTest, CreateCopiesTheKernelAndNamesTheCopy) {
    const Bundle bundle = Bundle::create(bundlePath(), initfs(), kernel());
    // No configuration, root file system or options were given, so only the kernel and the initial
    // image are there.
    EXPECT_EQ(fileNamesIn(bundlePath()), (std::vector<std::string>{"initfs.ext4", "kernel.bin", "kernel.json"}));
    EXPECT_EQ(readFile(bundlePath() / "kernel.bin"), "kernel bytes");
    EXPECT_EQ(readFile(bundlePath() / "initfs.ext4"), "init image");
    const Cofferly::GuestKernel stored = bundle.kernel();
    EXPECT_EQ(stored.path, Cofferly::fileURL((bundlePath() / "kernel.bin").string()));
    EXPECT_EQ(stored.commandLine.kernelArgs, kernel().commandLine.kernelArgs);
    struct stat info {};
    ASSERT_EQ(stat((bundlePath() / "kernel.json").c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permission and special bits, so the record
    // must be readable and writable by its owner alone.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    // Both records are optional at creation, and reading an absent one throws instead of giving a
    // default.
    EXPECT_THROW((void)bundle.containerRootfs(), fs::filesystem_error);
    EXPECT_THROW((void)bundle.configuration(), fs::filesystem_error);
}

struct CreateRow {
    const char* name;
    std::optional<bool> configurationReadOnly; // none: no configuration
    bool rootfs;
    std::optional<bool> options; // none: no options; true: options holding a rootFsOverride
    std::vector<std::string> files;
    std::optional<std::vector<std::string>> rootfsOptions; // as "rootfs.json" records them
};

// Takes the temporary folder and images from BundleTest and adds the row as a parameter, so that
// each row starts without a bundle.
class BundleCreateTest : public BundleTest, public ::testing::WithParamInterface<CreateRow> {};

// Builds the optional arguments from the row, creates the bundle, then checks the list of files
// and reads back each record that was given.
TEST_P(BundleCreateTest, WritesWhatItIsGiven) {
    const CreateRow& row = GetParam();
    std::optional<ContainerConfiguration> config;
    if (row.configurationReadOnly) {
        config = configuration(*row.configurationReadOnly);
    }
    // Three cases: no options at all, options without an override, and options with one. Only the
    // last keeps the root file system from being cloned.
    std::optional<ContainerCreateOptions> options;
    if (row.options) {
        options = ContainerCreateOptions{.autoRemove = true};
        if (*row.options) {
            options->rootFsOverride = rootFsOverride();
        }
    }
    const Bundle bundle = Bundle::create(bundlePath(), initfs(), kernel(), config,
                                         row.rootfs ? std::optional(rootfs()) : std::nullopt, options);
    EXPECT_EQ(fileNamesIn(bundlePath()), row.files);
    if (config) {
        // Comparing the dumped JSON covers each serialised member without needing equality on the
        // record type.
        EXPECT_EQ(dumpJson(bundle.configuration().toJSON()), dumpJson(config->toJSON()));
    }
    if (options) {
        EXPECT_EQ(dumpJson(bundle.load<ContainerCreateOptions>("options.json").toJSON()), dumpJson(options->toJSON()));
    }
    if (row.rootfsOptions) {
        const Filesystem recorded = bundle.containerRootfs();
        EXPECT_EQ(recorded.options, *row.rootfsOptions);
        if (options && options->rootFsOverride) {
            // The override is recorded exactly as given. Even with a read-only configuration its
            // option list stays empty, so no "ro" is added to it.
            EXPECT_EQ(dumpJson(recorded.toJSON()), dumpJson(options->rootFsOverride->toJSON()));
        } else {
            // Without an override the record names the clone inside the bundle, not the source
            // image, and the clone must hold the same bytes.
            EXPECT_EQ(recorded.source, bundle.containerRootfsBlock().string());
            EXPECT_EQ(readFile(bundle.containerRootfsBlock()), "root image");
        }
    }
}

const std::vector<std::string> baseFiles = {"initfs.ext4", "kernel.bin", "kernel.json"};
// Adds the files each bundle has to the extra ones and sorts them, because the test compares whole
// lists and the order counts.
std::vector<std::string> with(std::vector<std::string> more) {
    more.insert(more.end(), baseFiles.begin(), baseFiles.end());
    std::sort(more.begin(), more.end());
    return more;
}

// "ro" is appended only when a root file system is cloned under a read-only configuration: {"rw"}
// becomes {"rw", "ro"}. A configuration without a root file system yields neither rootfs.ext4 nor
// rootfs.json.
INSTANTIATE_TEST_SUITE_P(
    Table, BundleCreateTest,
    ::testing::Values(CreateRow{"read only configuration adds ro", true, true, std::nullopt,
                                with({"config.json", "rootfs.ext4", "rootfs.json"}),
                                std::vector<std::string>{"rw", "ro"}},
                      CreateRow{"writable configuration keeps options", false, true, std::nullopt,
                                with({"config.json", "rootfs.ext4", "rootfs.json"}), std::vector<std::string>{"rw"}},
                      CreateRow{"no configuration adds no ro", std::nullopt, true, std::nullopt,
                                with({"rootfs.ext4", "rootfs.json"}), std::vector<std::string>{"rw"}},
                      CreateRow{"override wins over the root file system", true, true, true,
                                with({"config.json", "options.json", "rootfs.json"}), std::vector<std::string>{}},
                      CreateRow{"options without override clone the root file system", std::nullopt, true, false,
                                with({"options.json", "rootfs.ext4", "rootfs.json"}), std::vector<std::string>{"rw"}},
                      CreateRow{"configuration without root file system", true, false, std::nullopt,
                                with({"config.json"}), std::nullopt}),
    pallinor::test::CaseName());

TEST_F(BundleTest, CloneContainerRootFsAddsRoOnceAndLeavesTheGivenEntryAlone) {
    const struct {
        std::vector<std::string> options;
        bool readonly;
        std::vector<std::string> recorded;
    } rows[] = {{{"rw"}, true, {"rw", "ro"}}, {{"ro", "rw"}, true, {"ro", "rw"}}, {{"rw"}, false, {"rw"}}};
    for (const auto& row : rows) {
        // The pointer difference is the row's index, giving folders 0, 1 and 2. Sharing one would
        // fail, since cloning over an existing image throws.
        const Bundle bundle(tempPath() / "clone" / std::to_string(&row - rows));
        fs::create_directories(bundle.path());
        const Filesystem given = rootfs(row.options);
        bundle.cloneContainerRootFs(given, row.readonly);
        EXPECT_EQ(bundle.containerRootfs().options, row.recorded);
        // The caller's entry must keep its options and source; only the recorded entry gets the
        // changes.
        EXPECT_EQ(given.options, row.options);
        EXPECT_EQ(given.source, image("root.ext4").string());
    }
}

// The image is cloned before rootfs.json is written. Turning the steps round would leave a record
// behind for a clone that failed.
TEST_F(BundleTest, CloneContainerRootFsOverAnExistingImageFailsBeforeRecording) {
    const Bundle bundle = Bundle::create(bundlePath(), initfs(), kernel());
    writeFile(bundle.containerRootfsBlock(), "older");
    EXPECT_THROW(bundle.cloneContainerRootFs(rootfs(), false), fs::filesystem_error);
    EXPECT_EQ(readFile(bundle.containerRootfsBlock()), "older");
    EXPECT_FALSE(fs::exists(bundle.filePath("rootfs.json")));
}

TEST_F(BundleTest, SecondCreateFailsAtTheKernelAndKeepsWhatTheFirstWrote) {
    (void)Bundle::create(bundlePath(), initfs(), kernel(), configuration(false), rootfs());
    // Joins each file's name and content, so an added, missing or altered file makes two snapshots
    // differ.
    const auto snapshot = [&] {
        std::vector<std::string> contents;
        for (const std::string& name : fileNamesIn(bundlePath())) {
            contents.push_back(name + "=" + readFile(bundlePath() / name));
        }
        return contents;
    };
    const auto first = snapshot();
    // The kernel, the configuration and the root options all differ from the first call, so a
    // partial overwrite would show in the snapshot.
    writeFile(image("vmlinux"), "another kernel");
    EXPECT_THROW((void)Bundle::create(bundlePath(), initfs(), kernel(), configuration(true), rootfs({"ro"})),
                 fs::filesystem_error);
    EXPECT_EQ(snapshot(), first);
}

// The type is checked before the format: virtiofs and tmpfs fail as the wrong type, while xfs is a
// block entry and fails only for its format.
TEST_F(BundleTest, AnInitialFilesystemOtherThanAnExt4ImageFailsAfterTheKernelIsWritten) {
    const struct {
        const char* name;
        Filesystem initial;
        const char* message;
    } rows[] = {
        {"virtiofs", Filesystem::virtiofs(image("init.ext4").string(), "/", {}),
         "invalid filesystem type for initial filesystem"},
        {"tmpfs", Filesystem::tmpfs("/", {}), "invalid filesystem type for initial filesystem"},
        {"xfs",
         Filesystem::block("xfs", image("init.ext4").string(), "/", {}, Filesystem::CacheMode::on,
                           Filesystem::SyncMode::full),
         "ext4 is the only supported format for initial filesystem"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path path = tempPath() / row.name;
        try {
            (void)Bundle::create(path, row.initial, kernel(), configuration(false));
            ADD_FAILURE() << "created";
        } catch (const Cofferly::ContainerRuntimeError& error) {
            EXPECT_TRUE(error.isCode(Cofferly::ContainerRuntimeError::Code::invalidArgument));
            EXPECT_EQ(error.message(), row.message);
        }
        // A configuration was given but config.json is absent, which shows that the initial file
        // system is handled before it. The kernel files stay, as a failed create does not remove
        // them.
        EXPECT_EQ(fileNamesIn(path), (std::vector<std::string>{"kernel.bin", "kernel.json"}));
    }
}

TEST_F(BundleTest, ReadsFailOnBadFilesAndDeleteAndWritesFailWithoutAFolder) {
    const Bundle bundle = Bundle::create(bundlePath(), initfs(), kernel(), configuration(false));
    // Replaces the config.json that create wrote, so set may be called again on the same bundle.
    bundle.set(configuration(true));
    EXPECT_TRUE(bundle.configuration().readOnly);
    // This is valid JSON without the required image and initProcess keys, so it fails in decoding
    // rather than in reading.
    writeFile(bundle.filePath("config.json"), R"({"id":"web"})");
    EXPECT_THROW((void)bundle.configuration(), pallinor::DecodingError);
    bundle.write("extra.json", rootfs());
    EXPECT_EQ(bundle.load<Filesystem>("extra.json").source, image("root.ext4").string());
    bundle.deleteBundle();
    EXPECT_FALSE(fs::exists(bundlePath()));
    // Deleting is not idempotent: a second call on the missing folder throws.
    EXPECT_THROW(bundle.deleteBundle(), fs::filesystem_error);
    // A write to a deleted bundle must not bring the folder back as a bundle without its kernel and images.
    EXPECT_THROW(bundle.set(configuration(false)), std::system_error);
    EXPECT_THROW(bundle.write("extra.json", rootfs()), std::system_error);
    EXPECT_FALSE(fs::exists(bundlePath()));
}

} // namespace
} // namespace ContainerResource
