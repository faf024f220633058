/*
 * Picks a proxy from a set of environment variables for a scheme and host, one table row per case.
 * Each row carries its own environment map, which a single parameterized test passes to
 * ProxyEnvironment::proxyURL before it compares the host and port that come back. The rows cover
 * which variable wins, how its value is parsed, and when a host is left out of proxying.
 */
#include "Cofferly/ProxyEnvironment.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace Cofferly {
namespace {

using pallinor::test::CaseName;

struct ProxyRow {
    const char* name;
    std::optional<std::string> scheme;
    std::string host;
    ProxyEnvironment::Environment environment;
    // Absent: no proxy; otherwise its host ("" for none) and port (0 for none).
    std::optional<std::pair<std::string, int>> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ProxyRow. Failure messages then show the row's name.
void PrintTo(const ProxyRow& row, std::ostream* out) {
    *out << row.name;
}

class ProxyURLTest : public ::testing::TestWithParam<ProxyRow> {};

TEST_P(ProxyURLTest, AnswersTheVariableOfTheSchemeUnlessTheHostIsExcluded) {
    const ProxyRow& row = GetParam();
    // The view points into the string held by the row, which outlives the call.
    const std::optional<std::string_view> scheme =
        row.scheme ? std::optional<std::string_view>(*row.scheme) : std::nullopt;
    const std::optional<ProxyURL> proxy = ProxyEnvironment::proxyURL(scheme, row.host, row.environment);
    // Fatal on purpose: past this line a present proxy implies a present expectation, so both can
    // be dereferenced below.
    ASSERT_EQ(proxy.has_value(), row.expected.has_value());
    if (proxy) {
        EXPECT_EQ(proxy->host.value_or(""), row.expected->first);
        EXPECT_EQ(proxy->port.value_or(0), row.expected->second);
    }
}

// Lower case wins for http_proxy, but upper case wins for the exclusion list: in the last row
// NO_PROXY=b.org is used and no_proxy=a.org is not, so a.org still goes through p:1. An entry
// excludes the host itself and names below it at a dot, so example.com covers a.example.com but
// not badexample.com.
const ProxyRow proxyRows[] = {
    {"http_lower_case_first",
     "http",
     "a.org",
     {{"http_proxy", "http://one:1"}, {"HTTP_PROXY", "http://two:2"}},
     std::pair<std::string, int>("one", 1)},
    {"http_upper_case_when_lower_is_empty",
     "http",
     "a.org",
     {{"http_proxy", ""}, {"HTTP_PROXY", "http://two:2"}},
     std::pair<std::string, int>("two", 2)},
    {"https_pair_for_https",
     "HTTPS",
     "a.org",
     {{"http_proxy", "http://one:1"}, {"HTTPS_PROXY", "secure:3128"}},
     std::pair<std::string, int>("secure", 3128)},
    {"https_not_taken_for_http", "http", "a.org", {{"https_proxy", "http://secure:1"}}, std::nullopt},
    {"no_scheme_no_proxy", std::nullopt, "a.org", {{"http_proxy", "http://one:1"}}, std::nullopt},
    {"other_scheme_no_proxy", "ftp", "a.org", {{"http_proxy", "http://one:1"}}, std::nullopt},
    {"credentials_dropped_port_absent",
     "http",
     "a.org",
     {{"http_proxy", "http://user:pw@proxy.lan/"}},
     std::pair<std::string, int>("proxy.lan", 0)},
    {"ipv6_proxy", "http", "a.org", {{"http_proxy", "http://[::1]:8888"}}, std::pair<std::string, int>("::1", 8888)},
    {"port_out_of_range", "http", "a.org", {{"http_proxy", "http://p:70000"}}, std::pair<std::string, int>("p", 0)},
    {"value_without_host", "http", "a.org", {{"http_proxy", "http://:3128"}}, std::pair<std::string, int>("", 3128)},
    {"no_proxy_exact_host",
     "http",
     "registry.local",
     {{"http_proxy", "p:1"}, {"NO_PROXY", "x, registry.local"}},
     std::nullopt},
    {"no_proxy_domain_suffix",
     "http",
     "A.Example.COM",
     {{"http_proxy", "p:1"}, {"no_proxy", ".example.com"}},
     std::nullopt},
    {"no_proxy_domain_without_dot",
     "http",
     "a.example.com",
     {{"http_proxy", "p:1"}, {"no_proxy", "example.com"}},
     std::nullopt},
    {"no_proxy_not_a_bare_suffix",
     "http",
     "badexample.com",
     {{"http_proxy", "p:1"}, {"no_proxy", "example.com"}},
     std::pair<std::string, int>("p", 1)},
    {"no_proxy_star", "http", "any.host", {{"http_proxy", "p:1"}, {"NO_PROXY", "*"}}, std::nullopt},
    {"upper_no_proxy_first",
     "http",
     "a.org",
     {{"http_proxy", "p:1"}, {"NO_PROXY", "b.org"}, {"no_proxy", "a.org"}},
     std::pair<std::string, int>("p", 1)},
};

INSTANTIATE_TEST_SUITE_P(Table, ProxyURLTest, ::testing::ValuesIn(proxyRows), CaseName());

} // namespace
} // namespace Cofferly
