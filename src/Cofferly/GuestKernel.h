// GuestKernel: the description of a guest kernel, as the bundle's "kernel.json" stores it: the kernel file's
// location (a file URL or an absolute path), its platform and its command line. Every key is required.
// KernelCommandLine::standard gives the arguments a kernel chosen by path boots with.
//   const auto kernel = pallinor::decodeJson<GuestKernel>(text);
//   std::ifstream file(kernel.filePath());
#pragma once

#include "app/base/Json.h"
#include "app/base/JsonReader.h"

#include <string>
#include <vector>

namespace Cofferly {

struct GuestPlatform {
    enum class OS { linux, darwin };
    enum class Architecture { arm64, amd64 };

    OS os = OS::linux;
    Architecture architecture = Architecture::arm64;

    static GuestPlatform fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON() const;
};

struct KernelCommandLine {
    std::vector<std::string> kernelArgs{};
    std::vector<std::string> initArgs{};

    // The arguments a guest kernel boots with here: the virtual console, a trusted clock source, "debug" when
    // asked for, and "panic=<seconds>" (0 waits for ever instead of rebooting).
    static KernelCommandLine standard(bool debug, int panic, std::vector<std::string> initArgs);

    static KernelCommandLine fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON() const;
};

struct GuestKernel {
    std::string path{};
    GuestPlatform platform{};
    KernelCommandLine commandLine{};

    // The path of the kernel file; throws FileURLError for a file URL it cannot read.
    std::string filePath() const;

    static GuestKernel fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON() const;
};

} // namespace Cofferly
