/*
 * Constructs an AppState over a token folder with a leftover grant and checks that construction
 * empties the folder, keeps the folder itself and the file beside it, and starts without proxy
 * records. It also checks that fixture names match exactly: a capital first letter or an empty
 * string gives nothing.
 */
#include "AppStateTestSupport.h"

#include "support/TemporaryDirectory.h"

namespace pallinor::test {
namespace {

using AppStateConstructionTest = AppStateTest;

TEST_F(AppStateConstructionTest, WipesTheCredentialTokenRootAndNothingBesideIt) {
    const auto root = folder.path() / "tokens";
    // The leftovers must exist before makeState(), because the wipe happens during construction.
    std::filesystem::create_directories(root / "stale-grant");
    writeFile(root / "stale-grant" / "token", "old");
    writeFile(folder.path() / "beside", "kept");

    auto state = makeState();

    EXPECT_TRUE(std::filesystem::is_directory(root));
    EXPECT_TRUE(fileNamesIn(root).empty());
    EXPECT_EQ(readFile(folder.path() / "beside"), "kept");
    EXPECT_TRUE(state->awsProxyManager().records().empty());
}

TEST(UITestFixtureTest, OnlyTheExactRawValuesName) {
    EXPECT_EQ(uiTestFixtureFromRawValue("phase5cDiagnostics"), UITestFixture::phase5cDiagnostics);
    EXPECT_EQ(uiTestFixtureFromRawValue("phase5dBuildAWSFiles"), UITestFixture::phase5dBuildAWSFiles);
    EXPECT_EQ(uiTestFixtureFromRawValue("Phase5bResources"), std::nullopt);
    EXPECT_EQ(uiTestFixtureFromRawValue(""), std::nullopt);
}

} // namespace
} // namespace pallinor::test
