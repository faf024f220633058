#include "app/base/URIReference.h"

#include <gtest/gtest.h>

#include <string_view>

namespace pallinor {
namespace {

TEST(URIReferenceTest, AcceptsAbsoluteAndRelativeReferences) {
    const std::string_view texts[] = {
        "https://github.com/kata-containers/kata-containers/releases/download/3.28.0/kata-static.tar.zst",
        "http://user:pass@example.com:8080/a/b?q=1&r#frag",
        "http://[::1]:80/",
        "http://[v1.fe]/",
        "file:///var/lib/kernel",
        "urn:isbn:0451450523",
        "mailto:a@example.com",
        "../kernel/vmlinux",
        "vmlinux",
        "//host/path",
        "?query",
        "#fragment",
        "a%20b",
        "http://host:/",
    };
    for (const std::string_view text : texts) {
        EXPECT_TRUE(isURIReference(text)) << text;
    }
}

TEST(URIReferenceTest, RefusesTextsOutsideTheGrammar) {
    const std::string_view texts[] = {
        "",
        "not a url",
        " https://example.com",
        "https://example.com/\n",
        std::string_view("a\0b", 3),
        "a\tb",
        "%",
        "%2",
        "%zz",
        "a%2g",
        "1http://host/",
        "http://host:port/",
        "http://[::zz]/",
        "http://[::1/",
        "http://host/a#b#c",
        "http://h\xc3\xa9.example/",
        "http://host/a^b",
        "a[1]",
        ":a",
    };
    for (const std::string_view text : texts) {
        EXPECT_FALSE(isURIReference(text)) << text;
    }
}

} // namespace
} // namespace pallinor
