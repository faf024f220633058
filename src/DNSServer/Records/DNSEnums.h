// DNSEnums: the header and record field values of DNS messages, numbered as the IANA DNS parameter registries
// number them. Each `...FromRaw` gives no value for a number that is no case here; caseName gives the case's name
// as questions are described ("host", "internet"). Pure.
//   resourceRecordTypeFromRaw(28);                       // ResourceRecordType::host6
//   caseName(ResourceRecordClass::internet);             // "internet"
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace DNSServer {

// The QR bit of the header. DNSServer::handle tests the same bit in the raw bytes and drops a
// response before decoding it, while StandardQueryValidator tests the decoded value for callers
// that hand it a message directly.
enum class MessageType : std::uint16_t { query = 0, response = 1 };

// The header's four-bit opcode, in which 3 is unassigned. handlerReply and DNSServer::errorReply
// set query in their replies whatever opcode came in, and StandardQueryValidator passes no other
// opcode on to its inner handler.
enum class OperationCode : std::uint8_t { query = 0, inverseQuery = 1, status = 2, notify = 4, update = 5, dso = 6 };

// The header has four bits for this code, so 0 to 15 fit there; 16 and above need the extra room
// of an OPT, TSIG or TKEY record. 12 to 15 are no cases.
enum class ReturnCode : std::uint8_t {
    // The one code that a handler's reply without answers keeps: DNSServer::handle replaces any
    // other with nonExistentDomain. HostTableResolver relies on this to say that a listed name
    // exists but has no AAAA record.
    noError = 0,
    // Reaches the sender when decoding or answering throws a DNSBindError other than
    // unsupportedValue. Returned by a handler such as StandardQueryValidator in a reply without
    // answers, it goes out as nonExistentDomain instead.
    formatError = 1,
    // What DNSServer::handle sends when a standard exception other than a DNSBindError escapes
    // decoding, the handler or encoding.
    serverFailure = 2,
    // Also the server's fallback: sent when no handler answers, and put in place of another error
    // code when a handler's reply has no answers.
    nonExistentDomain = 3,
    // Sent as such for a DNSBindError of kind unsupportedValue, since errorReply bypasses the
    // rewriting of handler replies.
    notImplemented = 4,
    refused = 5,
    // 6 to 10 belong to dynamic updates, opcode 5 above, which StandardQueryValidator turns away
    // before its inner handler is asked.
    yxDomain = 6,
    yxRRSet = 7,
    nxRRSet = 8,
    notAuthoritative = 9,
    notZone = 10,
    // Upper end of the first range in returnCodeFromRaw; a case added at 12 would need that bound
    // moved as well.
    dsoTypeNotImplemented = 11,
    // First code too large for the header's four bits: 16 is 0x10, whose low four bits are 0 and
    // would read as noError. The registry also uses 16 for an unsupported EDNS version, so in an
    // OPT record this case has that other meaning.
    badSignature = 16,
    badKey = 17,
    badTime = 18,
    badMode = 19,
    badName = 20,
    badAlgorithm = 21,
    badTruncation = 22,
    // Upper end of the second range in returnCodeFromRaw. Cut to four bits, 23 (0x17) would read
    // as 7, yxRRSet.
    badCookie = 23,
};

// 2 is no case here. The class field of an OPT record carries a UDP payload size instead of a
// class, so a size such as 1232 has no value in this enum and must not be converted as one.
// HostTableResolver answers internet alone; a question of class any gets nothing from it.
enum class ResourceRecordClass : std::uint16_t { internet = 1, chaos = 3, hesiod = 4, none = 254, any = 255 };

// The record types, in registry order: one list gives the cases and their names.
#define PALLINOR_DNS_RECORD_TYPES(X)                                                                                   \
    X(host, 1)                                                                                                         \
    X(nameServer, 2)                                                                                                   \
    X(mailDestination, 3)                                                                                              \
    X(mailForwarder, 4)                                                                                                \
    X(alias, 5)                                                                                                        \
    X(startOfAuthority, 6)                                                                                             \
    X(mailbox, 7)                                                                                                      \
    X(mailGroup, 8)                                                                                                    \
    X(mailRename, 9)                                                                                                   \
    X(null, 10)                                                                                                        \
    X(wellKnownService, 11)                                                                                            \
    X(pointer, 12)                                                                                                     \
    X(hostInfo, 13)                                                                                                    \
    X(mailInfo, 14)                                                                                                    \
    X(mailExchange, 15)                                                                                                \
    X(text, 16)                                                                                                        \
    X(responsiblePerson, 17)                                                                                           \
    X(afsDatabase, 18)                                                                                                 \
    X(x25, 19)                                                                                                         \
    X(isdn, 20)                                                                                                        \
    X(routeThrough, 21)                                                                                                \
    X(nsapAddress, 22)                                                                                                 \
    X(nsapPointer, 23)                                                                                                 \
    X(signature, 24)                                                                                                   \
    X(key, 25)                                                                                                         \
    X(pxRecord, 26)                                                                                                    \
    X(gpos, 27)                                                                                                        \
    X(host6, 28)                                                                                                       \
    X(location, 29)                                                                                                    \
    X(nextDomain, 30)                                                                                                  \
    X(endpointId, 31)                                                                                                  \
    X(nimrodLocator, 32)                                                                                               \
    X(service, 33)                                                                                                     \
    X(atma, 34)                                                                                                        \
    X(namingPointer, 35)                                                                                               \
    X(keyExchange, 36)                                                                                                 \
    X(cert, 37)                                                                                                        \
    X(a6Record, 38)                                                                                                    \
    X(dname, 39)                                                                                                       \
    X(sink, 40)                                                                                                        \
    X(opt, 41)                                                                                                         \
    X(apl, 42)                                                                                                         \
    X(delegationSigner, 43)                                                                                            \
    X(sshFingerprint, 44)                                                                                              \
    X(ipsecKey, 45)                                                                                                    \
    X(resourceSignature, 46)                                                                                           \
    X(nsec, 47)                                                                                                        \
    X(dnsKey, 48)                                                                                                      \
    X(dhcid, 49)                                                                                                       \
    X(nsec3, 50)                                                                                                       \
    X(nsec3Param, 51)                                                                                                  \
    X(tlsa, 52)                                                                                                        \
    X(smimea, 53)                                                                                                      \
    X(hip, 55)                                                                                                         \
    X(ninfo, 56)                                                                                                       \
    X(rkey, 57)                                                                                                        \
    X(taLink, 58)                                                                                                      \
    X(cds, 59)                                                                                                         \
    X(cdnsKey, 60)                                                                                                     \
    X(openPGPKey, 61)                                                                                                  \
    X(csync, 62)                                                                                                       \
    X(zoneDigest, 63)                                                                                                  \
    X(svcBinding, 64)                                                                                                  \
    X(httpsBinding, 65)                                                                                                \
    X(spf, 99)                                                                                                         \
    X(uinfo, 100)                                                                                                      \
    X(uid, 101)                                                                                                        \
    X(gid, 102)                                                                                                        \
    X(unspec, 103)                                                                                                     \
    X(nid, 104)                                                                                                        \
    X(l32, 105)                                                                                                        \
    X(l64, 106)                                                                                                        \
    X(lp, 107)                                                                                                         \
    X(eui48, 108)                                                                                                      \
    X(eui64, 109)                                                                                                      \
    X(tkey, 249)                                                                                                       \
    X(tsig, 250)                                                                                                       \
    X(incrementalZoneTransfer, 251)                                                                                    \
    X(standardZoneTransfer, 252)                                                                                       \
    X(mailboxRecords, 253)                                                                                             \
    X(mailAgentRecords, 254)                                                                                           \
    X(all, 255)                                                                                                        \
    X(uri, 256)                                                                                                        \
    X(caa, 257)                                                                                                        \
    X(avc, 258)                                                                                                        \
    X(doa, 259)                                                                                                        \
    X(amtRelay, 260)                                                                                                   \
    X(resInfo, 261)                                                                                                    \
    X(ta, 32768)                                                                                                       \
    X(dlv, 32769)

// Generated from the list above, as are resourceRecordTypeFromRaw and caseName, so a new type
// takes one new line there and no change in the functions. The 16-bit underlying type matches the
// wire field; the largest value listed, 32769, fits, and one above 65535 would not compile. An
// entry's name is also the text that caseName returns, so renaming an entry changes that text too.
enum class ResourceRecordType : std::uint16_t {
// X(host6, 28) becomes "host6 = 28,"; the comma left after the last entry is allowed in an enum.
// This helper is undefined again once used, but the list macro has to stay defined, because
// DNSEnums.cpp expands it twice more.
#define PALLINOR_DNS_RECORD_TYPE_CASE(name, value) name = value,
    // Each entry carries its own number, so gaps such as 54 or 66 to 98 shift nothing, and moving
    // an entry does not renumber the others.
    PALLINOR_DNS_RECORD_TYPES(PALLINOR_DNS_RECORD_TYPE_CASE)
#undef PALLINOR_DNS_RECORD_TYPE_CASE
};

// Expects the bit already shifted down: for a flags word of 0x8180, 0x8180 >> 15 is 1 and gives
// response, whereas the masked but unshifted 0x8000 gives no value.
std::optional<MessageType> messageTypeFromRaw(std::uint16_t raw);
// Expects the four bits alone: for a flags word of 0x2800, (0x2800 >> 11) & 0xF is 5 and gives
// update. Of the numbers four bits can hold, 3 and 7 to 15 give no value.
std::optional<OperationCode> operationCodeFromRaw(std::uint8_t raw);
// For a flags word of 0x8183, the low four bits are 3 and give nonExistentDomain. An extended code
// can be twelve bits wide, but the parameter holds eight: 259 would arrive as 3, so a caller must
// check the range before the call.
std::optional<ReturnCode> returnCodeFromRaw(std::uint8_t raw);
// Takes the whole 16-bit field without masking. 0x8001, the internet class with its top bit set as
// multicast DNS does, gives no value.
std::optional<ResourceRecordClass> resourceRecordClassFromRaw(std::uint16_t raw);
// A number not listed, such as 0 or 54, gives no value rather than an error, and the caller
// decides what that means. Reported as DNSBindError::unsupportedValue while a query is being
// handled, it gets the sender a NOTIMP; reported as unmarshalFailure, a FORMERR.
std::optional<ResourceRecordType> resourceRecordTypeFromRaw(std::uint16_t raw);

// The view points at a string literal, so it stays valid for the whole run and may be kept. It
// holds the enum's own spelling, not the usual DNS mnemonic: type 28 gives "host6", not "AAAA". A
// value that is no case gives an empty view.
std::string_view caseName(ResourceRecordType type);
// Chosen by the argument's enum type, so a raw number has to be converted first. The two overloads
// differ for 255: as a class it is "any", as a record type "all".
std::string_view caseName(ResourceRecordClass recordClass);

} // namespace DNSServer
