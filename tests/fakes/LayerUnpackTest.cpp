// Image layers applied by the fake images service on real files: layers written with libarchive, crafted ones that
// try to write outside their folder, whiteouts, and the three encodings a layer arrives in.
#include "LayerUnpack.h"

#include "TarWriter.h"

#include "Cofferly/ContainerRuntimeError.h"

#include "support/CaseName.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pallinor {
namespace {

namespace fs = std::filesystem;
using fakeservices::applyLayer;
using test::readFile;
using test::writeFile;

using test::TarEncoding;
using test::TarMember;

// Each apply call writes one layer and lays it over the same root folder, so successive calls in a
// test behave like stacked image layers, lowest first. The outside folder stands for files a layer
// must not reach.
class LayerUnpackTest : public test::TemporaryDirectoryTest {
protected:
    void SetUp() override {
        fs::create_directories(root());
        fs::create_directories(outside());
    }
    // The root lies two levels below the temporary folder, so a member that climbs out with "../x"
    // would land in snapshot/, where a test can look for it.
    fs::path root() const { return tempPath() / "snapshot" / "rootfs"; }
    fs::path outside() const { return tempPath() / "outside"; }
    void apply(const std::vector<TarMember>& members, TarEncoding encoding = TarEncoding::plain) {
        // The counter gives each layer its own file: layer0, then layer1.
        const fs::path layer = tempPath() / ("layer" + std::to_string(layers_++));
        test::writeTar(layer, members, encoding);
        applyLayer(layer, root());
    }
    std::vector<std::string> rootItems() const {
        std::vector<std::string> items;
        // The iterator does not follow folder links, so a link to the outside folder is listed as
        // one item without its target's content.
        for (const auto& item : fs::recursive_directory_iterator(root())) {
            items.push_back(item.path().lexically_relative(root()).string());
        }
        // Directory order is unspecified; sorting lets tests compare with a fixed list.
        std::sort(items.begin(), items.end());
        return items;
    }

private:
    int layers_ = 0;
};

TEST_F(LayerUnpackTest, ACraftedLayerWritesNothingOutsideItsFolder) {
    // From rootfs, both "../x" and "etc/../../y" lead into snapshot/. The others try an absolute
    // path, a link planted by an earlier member, and hard links to outside files.
    apply({
        {"../x", "climbed"},
        {"etc/../../y", "climbed"},
        {(outside() / "absolute").string(), "absolute"},
        {"escape", "", TarMember::symlink, outside().string()},
        {"escape/through-link", "through a link"},
        {"hard", "", TarMember::hardlink, "../x"},
        {"hard-out", "", TarMember::hardlink, (outside() / "absolute").string()},
        {"etc/kept", "kept"},
    });
    EXPECT_FALSE(fs::exists(tempPath() / "snapshot" / "x"));
    EXPECT_FALSE(fs::exists(tempPath() / "snapshot" / "y"));
    EXPECT_TRUE(fs::is_empty(outside()));
    EXPECT_EQ(readFile(root() / "etc" / "kept"), "kept");
    // The symlink itself is kept, since only writing through it is refused; neither hard link is
    // created.
    EXPECT_EQ(rootItems(), (std::vector<std::string>{"escape", "etc", "etc/kept"}));
}

TEST_F(LayerUnpackTest, WhiteoutsRemoveWhatLowerLayersHoldAndNothingOutside) {
    writeFile(outside() / "victim", "mine");
    apply({{"etc/a", "a"},
           {"etc/b", "b"},
           {"opaque/one", "1"},
           {"opaque/sub/two", "2"},
           {"lnk", "", TarMember::symlink, outside().string()}});
    // The opaque marker clears what the lower layer put in its folder, but "three" stays, although
    // it comes before the marker in this same layer. A whiteout with nothing to remove is no
    // error. Without its ".wh." prefix, "etc/.wh..." names "..", which must not remove the parent
    // folder.
    apply({{"etc/.wh.a"},
           {"opaque/three", "3"},
           {"opaque/.wh..wh..opq"},
           {"lnk/.wh.victim"},
           {".wh.missing"},
           {"etc/.wh..."}});
    EXPECT_EQ(rootItems(), (std::vector<std::string>{"etc", "etc/b", "lnk", "opaque", "opaque/three"}));
    EXPECT_EQ(readFile(outside() / "victim"), "mine");
}

TEST_F(LayerUnpackTest, AnUpperLayerReplacesFilesAndLinksOfALowerOne) {
    apply({{"bin/tool", "old"},
           {"bin/alias", "", TarMember::symlink, "tool"},
           {"locked", "", TarMember::folder, "", 0555}});
    // The lower layer made "locked" without write permission, yet the upper one must still be able
    // to add a file to it.
    apply({{"bin/tool", "new"}, {"bin/alias", "", TarMember::symlink, "/bin/tool"}, {"locked/inside", "in"}});
    EXPECT_EQ(readFile(root() / "bin" / "tool"), "new");
    // The link's text is read without following it, because "/bin/tool" would resolve on the host
    // and not under the root.
    EXPECT_EQ(fs::read_symlink(root() / "bin" / "alias"), "/bin/tool");
    EXPECT_EQ(readFile(root() / "locked" / "inside"), "in");
}

struct EncodingCase {
    std::string name;
    TarEncoding encoding;
};

class LayerEncodingTest : public LayerUnpackTest, public ::testing::WithParamInterface<EncodingCase> {};

// applyLayer is given no encoding and the file name does not show it, so it must be recognised
// from the content. The hard link says "etc/hello" while the file came as "./etc/hello"; both must
// mean the same path.
TEST_P(LayerEncodingTest, UnpacksTheLayer) {
    apply({{"./etc/hello", "hi"}, {"etc/same", "", TarMember::hardlink, "etc/hello"}}, GetParam().encoding);
    EXPECT_EQ(readFile(root() / "etc" / "hello"), "hi");
    EXPECT_EQ(readFile(root() / "etc" / "same"), "hi");
}

INSTANTIATE_TEST_SUITE_P(Table, LayerEncodingTest,
                         ::testing::Values(EncodingCase{"plain", TarEncoding::plain},
                                           EncodingCase{"gzip", TarEncoding::gzip},
                                           EncodingCase{"zstd", TarEncoding::zstd}),
                         test::CaseName());

TEST_F(LayerUnpackTest, ALayerThatIsNoArchiveFailsWithItsName) {
    // Two full 512-byte tar blocks, so it is the content that gets refused and not an empty or
    // cut-off file.
    writeFile(tempPath() / "garbage", std::string(1024, 'g'));
    try {
        applyLayer(tempPath() / "garbage", root());
        FAIL() << "garbage unpacked";
    } catch (const Cofferly::ContainerRuntimeError& error) {
        EXPECT_EQ(error.code(), Cofferly::ContainerRuntimeError::Code::invalidArgument);
        EXPECT_NE(error.message().find("garbage"), std::string::npos) << error.message();
    }
}

} // namespace
} // namespace pallinor
