// PathResolution: text made into a path against a base directory, lexically: an absolute text stands as it is,
// a relative one is appended to the base, and either is normalised ("." and ".." collapsed by text alone, no
// link followed). Pure.
//   resolve(FilePath("/work"), "../logs");           // "/logs"
//   resolve(FilePath("/work"), "", FilePath("/d"));  // "/d": absent or empty text gives the default
#pragma once

#include "app/base/FilePath.h"

#include <optional>
#include <string>

namespace ContainerPlugin {

pallinor::FilePath resolve(const pallinor::FilePath& base, const std::optional<std::string>& text,
                           const pallinor::FilePath& defaultPath);
// Nothing for absent or empty text.
std::optional<pallinor::FilePath> resolve(const pallinor::FilePath& base, const std::optional<std::string>& text);

} // namespace ContainerPlugin
