// ImageActionSheet: which action sheet of the Images page is open, at most one at a time; the raw value of each
// case is its name.
//   imageActionSheetName(ImageActionSheet::dockerPull);   // "dockerPull"
#pragma once

#include <string_view>

namespace pallinor {

enum class ImageActionSheet { containerBuild, containerPull, dockerBuild, dockerPull, dockerSearch, imageTag };

std::string_view imageActionSheetName(ImageActionSheet sheet);

} // namespace pallinor
