/*
 * Checks how the version line is chosen: the built-in release outside an app bundle, the
 * Info.plist version inside one. The fixture lays out a bundle in a temporary directory around a
 * copy of the probe program and runs that copy, because the answer depends on where the running
 * executable lies.
 */
#include "ContainerVersion/ReleaseVersion.h"
#include "ContainerVersion/Bundle.h"
#include "ContainerVersion/CommandLine.h"
#include "app/process/RealCLIProcessRunner.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ContainerVersion {
namespace {

namespace fs = std::filesystem;
using pallinor::FilePath;

class ReleaseVersionTest : public pallinor::test::TemporaryDirectoryTest {
protected:
    // <bundleName>/Contents/MacOS/tool, a copy of the probe, with an Info.plist declaring 1.2.3.
    fs::path makeBundle(const std::string& bundleName) const {
        const fs::path bundle = tempPath() / bundleName;
        fs::create_directories(bundle / "Contents/MacOS");
        // This has to be a copy and not a link: links are followed, so a link would lead back to
        // the probe outside the bundle.
        fs::copy_file(PALLINOR_VERSION_PROBE, bundle / "Contents/MacOS/tool");
        pallinor::test::writeFile(bundle / "Contents/Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>CFBundleShortVersionString</key><string>1.2.3</string></dict></plist>
)");
        return bundle;
    }

    static std::string versionLineOf(const fs::path& program) {
        // The probe prints its first argument as the program name, hence "tool" at the start of
        // the expected lines.
        return pallinor::RealCLIProcessRunner().run(program, {"tool"}, std::nullopt, std::nullopt, 30.0).stdout;
    }
};

TEST_F(ReleaseVersionTest, OutsideABundleTheLineCarriesTheReleaseAndTheShortCommit) {
    // The commit is cut to seven characters, so "unspecified" shows as "unspeci".
    EXPECT_EQ(ReleaseVersion::singleLine("container"), "container version 0.0.0 (build: release, commit: unspeci)");
    EXPECT_EQ(ReleaseVersion::version(), "0.0.0");
    EXPECT_EQ(ReleaseVersion::gitCommit(), "unspecified");
}

TEST_F(ReleaseVersionTest, AProgramInsideABundleReachedThroughALinkTakesTheBundlesVersion) {
    const fs::path bundle = makeBundle("Tool.app");
    // The link lies outside the bundle, so getting 1.2.3 shows that it is resolved before the
    // bundle is looked for.
    fs::create_symlink(bundle / "Contents/MacOS/tool", tempPath() / "tool-link");
    EXPECT_EQ(versionLineOf(tempPath() / "tool-link"), "tool version 1.2.3 (build: release, commit: unspeci)\n");
}

TEST_F(ReleaseVersionTest, OnlyALowerCaseAppExtensionMakesABundle) {
    const fs::path upper = makeBundle("Tool.APP");
    EXPECT_FALSE(Bundle::appBundle(FilePath((upper / "Contents/MacOS/tool").string())));
    EXPECT_EQ(versionLineOf(upper / "Contents/MacOS/tool"), "tool version 0.0.0 (build: release, commit: unspeci)\n");
    const std::optional<Bundle> lower =
        Bundle::appBundle(FilePath((makeBundle("Tool.app") / "Contents/MacOS/tool").string()));
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->infoString("CFBundleShortVersionString"), "1.2.3");
    // A key missing from the property list gives no value, not an empty string.
    EXPECT_EQ(lower->infoString("CFBundleName"), std::nullopt);
}

TEST_F(ReleaseVersionTest, TheExecutablePathIsTheAbsolutePathTheProgramWasStartedBy) {
    const FilePath& path = CommandLine::executablePath();
    EXPECT_TRUE(path.isAbsolute());
    EXPECT_EQ(path.lastComponent(), "containerversion_tests");
    // Compares the files and not the path texts, since the program may have been started through a
    // link. The /proc path ties this check to Linux.
    EXPECT_TRUE(fs::equivalent(path.string(), "/proc/self/exe"));
}

} // namespace
} // namespace ContainerVersion
