// FuzzInput: what the fuzz targets share. The bytes as text, a first byte that picks one of several readers, and
// checks that stop the run loudly when an invariant breaks, so libFuzzer keeps the input and the corpus replay
// fails. Each target defines LLVMFuzzerTestOneInput; libFuzzer or ReplayMain.cpp calls it.
//   extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
//       const pallinor::fuzz::Input input(data, size);
//       switch (input.choice(3)) { ... input.rest() ... }
#pragma once

#include "app/base/Json.h"
#include "app/base/JsonReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace pallinor::fuzz {

[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

inline void check(bool holds, const char* what) {
    if (!holds) {
        fail(what);
    }
}

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size)
        : bytes_(reinterpret_cast<const char*>(data), size) {}

    std::string_view all() const { return bytes_; }
    // The first byte modulo `count` (0 for no input), and the bytes after it.
    std::size_t choice(std::size_t count) const {
        return bytes_.empty() ? 0 : static_cast<unsigned char>(bytes_.front()) % count;
    }
    std::string_view rest() const { return bytes_.empty() ? bytes_ : bytes_.substr(1); }

private:
    std::string_view bytes_;
};

// A folder of this process for the targets that need files, removed when the process ends.
inline const std::filesystem::path& processFolder() {
    struct Folder {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("pallinor-fuzz-" + std::to_string(getpid()));
        Folder() { std::filesystem::create_directories(path); }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

// Reads `document` as R, writes it again and reads that back: the second writing must equal the first.
template<class R>
void checkJsonRoundTrip(const Json& document) {
    const R first = ValueReader(document).read<R>();
    const Json written = first.toJSON();
    const R second = ValueReader(written).read<R>();
    check(second.toJSON() == written, "a record read back from its own JSON differs");
}

} // namespace pallinor::fuzz
