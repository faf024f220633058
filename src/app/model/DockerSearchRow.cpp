/*
 * Builds a search hit and hashes it over the fields its equality compares.
 */
#include "app/model/DockerSearchRow.h"

#include "app/base/HashCombine.h"
#include "app/base/UnicodeText.h"

#include <utility>

namespace pallinor {

// Members are initialised in declaration order, so id must stay declared before name, which copies
// the trimmed text from it.
DockerSearchRow::DockerSearchRow(std::string_view hitName, std::string hitDescription, bool official,
                                 std::int64_t stars)
    : id(trimmingWhitespaceAndNewlines(hitName))
    , description(std::move(hitDescription))
    , isOfficial(official)
    , name(id)
    , starCount(stars) {}

} // namespace pallinor

std::size_t std::hash<pallinor::DockerSearchRow>::operator()(const pallinor::DockerSearchRow& row) const noexcept {
    return pallinor::hashValues(row.id, row.description, row.isOfficial, row.name, row.starCount);
}
