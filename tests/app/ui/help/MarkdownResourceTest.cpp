// The loader over real folders: which bundle and which place win, files that are not UTF-8, the fallback text,
// and images through Qt's real readers (the compiled-in icon through the ICNS reader).
#include "app/ui/shell/MarkdownResource.h"
#include "app/ui/shell/MarkdownBlockParser.h"
#include "support/CaseName.h"
#include "support/TemporaryDirectory.h"

#include <QImage>

#include <map>

#include <gtest/gtest.h>

namespace pallinor {
namespace {

// Loads documents and images from folders laid out on disk and checks which candidate is taken.
// Each table row lists files to create; the test writes them under a fresh temporary folder, loads
// "guide" from the bundles "first" and "second" in that order, and compares the text. The other
// tests call the loader directly, with no bundles, with picture files and with the default
// bundles. A file that exists but cannot be read as UTF-8 or decoded as an image is passed over
// like an absent one.
struct LoadCase {
    std::string name;
    std::map<std::string, std::string> files; // relative to the temporary folder: "first/..." or "second/..."
    std::string expected;
};

void PrintTo(const LoadCase& row, std::ostream* out) {
    *out << row.name;
}

// Has to match the loader's own text exactly. The heading is the title passed to load, not the
// resource name "guide".
constexpr const char* fallback = "# Guide\n\nThe bundled document could not be loaded.";

class MarkdownResourceLoadTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(MarkdownResourceLoadTest, TakesTheFirstPlaceThatReads) {
    test::TemporaryDirectory folder;
    for (const auto& [path, content] : GetParam().files) {
        // Row paths can be several folders deep. A bundle without files in the row is not created
        // at all, so the loader also meets bundle paths that do not exist.
        std::filesystem::create_directories((folder.path() / path).parent_path());
        test::writeFile(folder.path() / path, content);
    }
    // Only the second path ends in a slash, so the rows cover joining with and without one.
    const std::vector<QString> bundles{QString::fromStdString((folder.path() / "first").string()),
                                       QString::fromStdString((folder.path() / "second").string() + "/")};
    const MarkdownResource document = MarkdownResource::load("guide", "Guide", bundles);
    EXPECT_EQ(document.title, "Guide");
    EXPECT_EQ(document.markdown, GetParam().expected);
}

// Bundle order outranks the place within a bundle: first/guide.md beats
// second/embedded_docs/guide.md. In the UTF-8 row, E9 at the end of the text opens a sequence that
// never continues, so the file is invalid and the next place, with C3 A9, is taken. FF cannot
// occur in UTF-8 at all.
INSTANTIATE_TEST_SUITE_P(
    Table, MarkdownResourceLoadTest,
    ::testing::ValuesIn(std::vector<LoadCase>{
        {"embedded_docs_before_the_root",
         {{"first/embedded_docs/guide.md", "embedded"}, {"first/guide.md", "root"}},
         "embedded"},
        {"the_root_when_embedded_docs_has_none", {{"first/guide.md", "root"}}, "root"},
        {"resources_before_the_data_folder",
         {{"first/guide.md", "resources"}, {"second/embedded_docs/guide.md", "data"}},
         "resources"},
        {"the_data_folder_when_resources_have_none", {{"second/guide.md", "data"}}, "data"},
        {"a_file_that_is_not_utf8_is_skipped",
         {{"first/embedded_docs/guide.md", "caf\xE9"}, {"first/guide.md", "caf\xC3\xA9"}},
         "caf\xC3\xA9"},
        {"nothing_readable_gives_the_fallback", {{"first/guide.md", "\xFF"}, {"second/other.md", "x"}}, fallback},
    }),
    test::CaseName());

TEST(MarkdownResourceTest, TheFallbackIsAHeadingAndOneParagraph) {
    const MarkdownResource about = MarkdownResource::load("about", "About Pallinor", {});
    EXPECT_EQ(about.title, "About Pallinor");
    EXPECT_EQ(MarkdownBlockParser::parse(about.markdown),
              (std::vector<MarkdownBlock>{MarkdownBlock::heading(1, "About Pallinor"),
                                          MarkdownBlock::paragraph("The bundled document could not be loaded.")}));
}

TEST(MarkdownResourceTest, ImagesAreFoundWithAndWithoutAnExtensionAndUndecodableOnesSkipped) {
    test::TemporaryDirectory folder;
    const std::filesystem::path first = folder.path() / "first";
    const std::filesystem::path second = folder.path() / "second";
    // Not an image, under the name the About sheet asks for.
    std::filesystem::create_directories(first / "Resources");
    test::writeFile(first / "Resources" / "AppIcon.icns", "not an icon");
    std::filesystem::create_directories(second / "Resources");
    QImage picture(8, 4, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString((second / "AppIcon.png").string())));
    // The format is named because save would otherwise choose it from the suffix. The file holds
    // PNG data under an .icns name, and the load below shows that such a picture still decodes.
    ASSERT_TRUE(picture.save(QString::fromStdString((second / "Resources" / "Badge.icns").string()), "PNG"));
    const std::vector<QString> bundles{QString::fromStdString(first.string()), QString::fromStdString(second.string())};

    EXPECT_EQ(MarkdownResource::loadImage("AppIcon", bundles).size(), QSize(8, 4));
    EXPECT_EQ(MarkdownResource::loadImage("AppIcon.png", bundles).size(), QSize(8, 4));
    // With the extension given, only that name counts: the undecodable file is skipped and
    // AppIcon.png does not stand in for it.
    EXPECT_TRUE(MarkdownResource::loadImage("AppIcon.icns", bundles).isNull());
    EXPECT_EQ(MarkdownResource::loadImage("Badge.icns", bundles).size(), QSize(8, 4));
    EXPECT_TRUE(MarkdownResource::loadImage("Missing.png", bundles).isNull());
}

TEST(MarkdownResourceTest, TheShippedIconDecodesThroughTheIcnsReader) {
    // No bundles are passed, so this goes through the loader's default places.
    const QImage icon = MarkdownResource::loadImage("AppIcon.icns");
    ASSERT_FALSE(icon.isNull()) << "Qt's ICNS reader (qt6-image-formats-plugins) is part of the dependencies";
    EXPECT_GE(icon.width(), 128);
    EXPECT_EQ(icon.width(), icon.height());
}

} // namespace
} // namespace pallinor
