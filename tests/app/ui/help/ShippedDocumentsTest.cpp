// The documents as the program ships them (the compiled-in resources): their form, the parser subset they keep
// to, their links and headings, and an acknowledgement for every library the built binary needs.
#include "app/model/SidebarItem.h"
#include "app/ui/shell/MarkdownBlockParser.h"
#include "app/ui/shell/MarkdownResource.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <map>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pallinor {
namespace {

// Reads the documents compiled into the program and checks them against what the parser, the links
// and the sidebar rely on. This helper fetches the raw text and must register the resources before
// it opens the path. The tests then look at the text in two ways: line by line for forms the
// parser does not support, and as parsed blocks for headings and anchors. The acknowledgements are
// instead compared with the shared objects that readelf lists for the built binary.
std::string shipped(const char* name) {
    MarkdownResource::applicationBundles(); // registers the compiled-in resources
    QFile file(QStringLiteral(":/embedded_docs/%1.md").arg(QString::fromUtf8(name)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll().toStdString();
}

// Splits at line feeds only, so n of them give n + 1 lines: a text that ends in a line feed yields
// a last empty line, and an empty text yields one empty line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    result.push_back(text.substr(start));
    return result;
}

class ShippedDocumentTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ShippedDocumentTest, KeepsToTheParsersSubset) {
    const std::string text = shipped(GetParam());
    EXPECT_EQ(text.find('\r'), std::string::npos) << "line feeds only";
    const std::vector<MarkdownBlock> blocks = MarkdownBlockParser::parse(text);
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks.front().kind, MarkdownBlock::Kind::heading);
    EXPECT_EQ(blocks.front().level, 1);
    bool inCode = false;
    std::string previous;
    for (const std::string& line : lines(text)) {
        // Both fence lines flip the flag. The opening one is then skipped together with the code,
        // while the closing one goes on through the checks and becomes the previous line.
        if (line.starts_with("```")) {
            inCode = !inCode;
        }
        if (inCode) {
            continue;
        }
        EXPECT_FALSE(line.starts_with("|") || line.starts_with("<")) << "no tables or HTML: " << line;
        // The parser takes an indented item as an ordinary one, so a nested list would lose its
        // levels.
        EXPECT_FALSE(line.starts_with(" ") || line.starts_with("\t")) << "no indented items: " << line;
        // True for a line made of a single repeated character, "=" or "-": "====" and "--"
        // qualify, "=-" and "- a" do not.
        const bool underline =
            !line.empty() && line.find_first_not_of(line.front() == '=' ? "=" : "-") == std::string::npos;
        // Three hyphens are let through even below text, because the parser reads them as a
        // divider; "----" would become paragraph text.
        EXPECT_FALSE(underline && !previous.empty() && line != "---") << "no setext headings: " << line;
        previous = line;
    }

    std::set<std::string> anchors;
    for (const MarkdownBlock& block : blocks) {
        // Blocks other than headings may have no anchor and are passed over. Headings with
        // different texts can still collide: "Ports & Volumes" and "Ports ! Volumes" would both
        // give "ports--volumes".
        if (const std::optional<std::string> anchor = block.anchor()) {
            EXPECT_TRUE(anchors.insert(*anchor).second) << "unique headings: " << block.text;
        }
    }
    // Captures what stands between "](#" and the closing parenthesis. It runs over the raw text,
    // so a link inside a code block has to name a heading too.
    const QRegularExpression fragment(QStringLiteral("\\]\\(#([^)]*)\\)"));
    for (auto match = fragment.globalMatch(QString::fromStdString(text)); match.hasNext();) {
        const std::string target = match.next().captured(1).toStdString();
        EXPECT_TRUE(anchors.count(target)) << "the fragment link #" << target << " names a heading";
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, ShippedDocumentTest, ::testing::Values("help", "about", "acknowledgements"));

TEST(ShippedHelpTest, HasATableOfContentsAndASectionPerSidebarPage) {
    std::set<std::string> headings;
    for (const MarkdownBlock& block : MarkdownBlockParser::parse(shipped("help"))) {
        if (block.kind == MarkdownBlock::Kind::heading) {
            headings.insert(block.text);
        }
    }
    EXPECT_TRUE(headings.count("Table of Contents"));
    for (const SidebarItem page : allSidebarItems) {
        // The heading's text must equal the page title exactly; its level is not looked at.
        // Renaming a page therefore means renaming its section in the help.
        EXPECT_TRUE(headings.count(std::string(title(page)))) << "a section for " << title(page);
    }
}

// The library each needed shared object belongs to, as the acknowledgements name it; empty for the C and C++
// runtime. A new dependency fails here until it is acknowledged and named in this table.
const std::map<std::string, std::string> librariesBySharedObject{
    {"libQt6Core", "Qt"},
    {"libQt6Gui", "Qt"},
    {"libQt6Widgets", "Qt"},
    {"libQt6Charts", "Qt"},
    {"libQt6DBus", "Qt"},
    {"libQCoro6Core", "QCoro"},
    {"libicuuc", "ICU"},
    {"libicui18n", "ICU"},
    {"libglib-2.0", "GLib"},
    {"libgobject-2.0", "GLib"},
    {"libgio-2.0", "GLib"},
    {"libsecret-1", "libsecret"},
    {"libcurl", "libcurl"},
    {"libcrypto", "OpenSSL"},
    {"libssl", "OpenSSL"},
    {"libre2", "RE2"},
    {"libutf8proc", "utf8proc"},
    {"libarchive", "libarchive"},
    {"libstdc++", ""},
    {"libgcc_s", ""},
    {"libm", ""},
    {"libc", ""},
};

TEST(ShippedAcknowledgementsTest, NameEveryLibraryTheBinaryNeeds) {
    QProcess readelf;
    // The dynamic section names only what the binary links directly, not what those libraries need
    // in turn.
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral(PALLINOR_BINARY)});
    ASSERT_TRUE(readelf.waitForFinished(30'000));
    ASSERT_EQ(readelf.exitCode(), 0);
    const QString dynamic = QString::fromUtf8(readelf.readAllStandardOutput());
    const std::string acknowledgements = shipped("acknowledgements");
    const QRegularExpression needed(QStringLiteral("\\(NEEDED\\)\\s+Shared library: \\[([^\\]]+)\\]"));
    int count = 0;
    for (auto match = needed.globalMatch(dynamic); match.hasNext(); ++count) {
        const std::string object = match.next().captured(1).toStdString();
        // Cuts the version off: "libcurl.so.4" becomes "libcurl", and "libglib-2.0.so.0" becomes
        // "libglib-2.0", the form of the table's keys.
        const auto library = librariesBySharedObject.find(object.substr(0, object.find(".so")));
        // An assertion, not an expectation, because the iterator is dereferenced next.
        ASSERT_NE(library, librariesBySharedObject.end()) << object << " is not acknowledged";
        if (!library->second.empty()) {
            // The document has to set the name in bold; a plain mention does not count.
            EXPECT_THAT(acknowledgements, ::testing::HasSubstr("**" + library->second + "**")) << object;
        }
    }
    // If readelf's wording stopped matching the pattern, the loop would run zero times and check
    // nothing; this makes that fail.
    EXPECT_GT(count, 3);
}

} // namespace
} // namespace pallinor
