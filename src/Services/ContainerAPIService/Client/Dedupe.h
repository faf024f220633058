// Dedupe: a list without its later repetitions, first occurrences kept in the order they came. Elements need
// std::hash. Pure; allocates only.
//   dedupe(std::vector<std::string>{"/run", "/tmp", "/run"});   // {"/run", "/tmp"}
#pragma once

#include <unordered_set>
#include <vector>

namespace ContainerAPIClient {

template<class Element>
std::vector<Element> dedupe(const std::vector<Element>& elements) {
    std::unordered_set<Element> seen;
    std::vector<Element> kept;
    for (const Element& element : elements) {
        if (seen.insert(element).second) {
            kept.push_back(element);
        }
    }
    return kept;
}

} // namespace ContainerAPIClient
