// TextSplitting: the validators' two ways of cutting a text, both keeping empty pieces.
//   splitAtEvery("a,,b", ',');   // {"a", "", "b"}; the empty text gives one empty piece
//   splitAtFirst("k=v=w", '=');  // {"k", "v=w"}; a text without '=' gives one piece
#pragma once

#include <string_view>
#include <vector>

namespace pallinor {

std::vector<std::string_view> splitAtEvery(std::string_view text, char separator);
std::vector<std::string_view> splitAtFirst(std::string_view text, char separator);

} // namespace pallinor
