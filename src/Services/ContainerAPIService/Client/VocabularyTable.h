// VocabularyTable: the one table of a message vocabulary's enumeration, each case beside its text, from which
// both directions are read, so a case and its text can never drift apart. Pure.
//   constexpr VocabularyTable<XPCRoute, 36> routes = {{{XPCRoute::ping, "ping"}, ...}};
//   caseNamed(routes, "ping");   // XPCRoute::ping; a text that differs in letter case gives none
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace ContainerAPIClient {

template<class Case, std::size_t count>
using VocabularyTable = std::array<std::pair<Case, std::string_view>, count>;

template<class Case, std::size_t count>
constexpr std::string_view nameIn(const VocabularyTable<Case, count>& table, Case value) {
    for (const auto& [entry, name] : table) {
        if (entry == value) {
            return name;
        }
    }
    return {};
}

template<class Case, std::size_t count>
constexpr std::optional<Case> caseNamed(const VocabularyTable<Case, count>& table, std::string_view name) {
    for (const auto& [entry, text] : table) {
        if (text == name) {
            return entry;
        }
    }
    return std::nullopt;
}

} // namespace ContainerAPIClient
