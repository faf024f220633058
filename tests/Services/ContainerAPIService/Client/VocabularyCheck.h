// The vocabulary checks both services' tests share: the names a service spells, split from one text, and a walk
// over an enumeration against them.
//   expectVocabulary<XPCRoute>(routeNames, routeName, xpcRouteFromName);
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace ContainerAPIClient::test {

inline std::vector<std::string> words(const char* text) {
    std::istringstream stream(text);
    return {std::istream_iterator<std::string>(stream), std::istream_iterator<std::string>()};
}

// Walks the enumeration in declaration order: each case's text is the listed name, and the name converts back
// to that case alone; a name differing only in letter case converts to none.
template<class Case>
void expectVocabulary(const char* listed, std::string_view (*name)(Case),
                      std::optional<Case> (*fromName)(std::string_view)) {
    const std::vector<std::string> names = words(listed);
    for (std::size_t index = 0; index < names.size(); ++index) {
        const auto value = static_cast<Case>(index);
        EXPECT_EQ(name(value), names[index]) << "case " << index;
        EXPECT_EQ(fromName(names[index]), value) << names[index];
        std::string variant = names[index];
        variant[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(variant[0])));
        EXPECT_EQ(fromName(variant), std::nullopt) << variant;
    }
    EXPECT_EQ(name(static_cast<Case>(names.size())), "") << "more cases than the service names";
}

} // namespace ContainerAPIClient::test
