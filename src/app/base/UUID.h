// UUID: a 128-bit identifier as 16 bytes; random() makes a version 4 one from the secure random source.
// A plain value, thread-safe to copy and read. random() throws SecureRandomError when the source fails;
// parse() never throws and gives nothing for text that is not exactly the 36-character hyphenated form.
//   const UUID id = UUID::random();
//   id.text();                                            // "9B2F4C1E-7A3D-4E8F-B6A1-2C5D8E0F3A47", say
//   UUID::parse("3f2504e0-4f89-41d3-9a0c-0305e82c3301");  // the same value, whatever the letter case
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pallinor {

class UUID {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    // The nil UUID, all zero.
    constexpr UUID() = default;
    explicit constexpr UUID(const Bytes& bytes)
        : bytes_(bytes) {}

    static UUID random();
    // Any version and variant are accepted: the text is an identifier, not a claim about how it was made.
    static std::optional<UUID> parse(std::string_view text);

    constexpr const Bytes& bytes() const { return bytes_; }
    // Upper-case hex in groups of 8-4-4-4-12.
    std::string text() const;

    friend constexpr bool operator==(const UUID&, const UUID&) = default;

private:
    Bytes bytes_{};
};

} // namespace pallinor

template<>
struct std::hash<pallinor::UUID> {
    std::size_t operator()(const pallinor::UUID& id) const noexcept;
};
