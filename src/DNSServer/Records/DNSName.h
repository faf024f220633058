// DNSName: a validated domain name as its list of labels: each label 1 to 63 UTF-8 bytes and lower-cased, the
// whole name at most 255 bytes on the wire; no labels is the root name. Made from dotted text (each label a letter
// or digit, then letters, digits, hyphens and underscores, ending in a letter or digit), from labels, or decoded
// from a message, following compression pointers. Every failure is a DNSBindError. A plain value, hashable.
//   const DNSName name("Web.Test.");              // labels {"web", "test"}
//   name.description();                           // "web.test."
//   name.pqdn();                                  // "web.test"
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace DNSServer {

class DNSName {
public:
    // The root name.
    DNSName() = default;
    // Parses dotted text: one final dot is dropped, the empty text is the root, every label must match the label
    // pattern. Throws DNSBindError invalidName.
    explicit DNSName(std::string_view text);
    // Checks the labels' lengths and the name's size and lower-cases them. Throws DNSBindError invalidName.
    static DNSName fromLabels(std::vector<std::string> labels);
    // The name of a question or record as written in a message: like the dotted text, but without the pattern
    // check, so only empty and overlong labels are refused.
    static DNSName fromMessageText(std::string_view text);

    const std::vector<std::string>& labels() const { return labels_; }
    // The wire size: 1, plus each label's byte count plus 1.
    std::size_t size() const;
    // The labels joined with "." and a final "." ("." for the root).
    std::string description() const;
    // The labels joined with "." without a final dot (empty for the root).
    std::string pqdn() const;

    // Writes the name uncompressed at `offset` of an array already sized for it; returns the offset behind it.
    // Throws DNSBindError marshalFailure (no room) or unexpectedOffset.
    std::size_t appendBuffer(std::vector<std::uint8_t>& buffer, std::size_t offset) const;
    // Replaces this name by the one encoded at `offset`; compression pointers count from `messageStart`. Returns
    // the offset at which the caller goes on. Throws DNSBindError unmarshalFailure or invalidName.
    std::size_t bindBuffer(std::span<const std::uint8_t> buffer, std::size_t offset, std::size_t messageStart);

    friend bool operator==(const DNSName&, const DNSName&) = default;

private:
    std::vector<std::string> labels_;
};

} // namespace DNSServer

template<>
struct std::hash<DNSServer::DNSName> {
    std::size_t operator()(const DNSServer::DNSName& name) const noexcept;
};
