// Bundle: an application bundle, the directory <name>.app with its information property list at
// Contents/Info.plist (XML or binary). Reads the list on every call; thread-safe; never fails.
//   if (auto bundle = Bundle::appBundle(CommandLine::executablePath()))
//   bundle->infoString("CFBundleShortVersionString");
#pragma once

#include "app/base/FilePath.h"

#include <optional>
#include <string>

namespace ContainerVersion {

class Bundle {
public:
    explicit Bundle(pallinor::FilePath path)
        : path_(std::move(path)) {}

    // The bundle that holds an executable at <dir>/<name>.app/Contents/MacOS/<program>, links resolved first;
    // nothing unless that third ancestor is a directory whose extension is exactly "app".
    static std::optional<Bundle> appBundle(const pallinor::FilePath& executablePath);

    const pallinor::FilePath& path() const { return path_; }
    // Nothing when the list cannot be read or the key holds no string.
    std::optional<std::string> infoString(const std::string& key) const;

private:
    pallinor::FilePath path_;
};

} // namespace ContainerVersion
