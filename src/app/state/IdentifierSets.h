// The set arithmetic of row identifiers that keeps selections to rows that exist. Pure.
//   intersection(selectedContainerIDs(), identifiersOf(containers(), dockerContainers()));
#pragma once

#include "app/state/AppStateFieldTypes.h"

#include <vector>

namespace pallinor {

// The identifiers of the rows of every list given.
template<class... Rows>
IdentifierSet identifiersOf(const std::vector<Rows>&... lists) {
    IdentifierSet identifiers;
    const auto insert = [&identifiers](const auto& rows) {
        for (const auto& row : rows) {
            identifiers.insert(row.id);
        }
    };
    (insert(lists), ...);
    return identifiers;
}

// The identifiers of `identifiers` that `other` holds (keep) or does not hold (drop).
inline IdentifierSet filtered(const IdentifierSet& identifiers, const IdentifierSet& other, bool keepHeld) {
    IdentifierSet kept;
    for (const std::string& identifier : identifiers) {
        if (other.contains(identifier) == keepHeld) {
            kept.insert(identifier);
        }
    }
    return kept;
}

inline IdentifierSet intersection(const IdentifierSet& identifiers, const IdentifierSet& existing) {
    return filtered(identifiers, existing, true);
}

inline IdentifierSet without(const IdentifierSet& identifiers, const IdentifierSet& removed) {
    return filtered(identifiers, removed, false);
}

} // namespace pallinor
