/*
 * Checks that EncryptedCodableStore seals values as JSON under a key from its key store, and gives
 * nullopt for whatever it cannot seal, open or parse. A sealed box is a 12-byte nonce, the
 * ciphertext and a 16-byte tag, and several cases rely on those sizes. CountingKeyStore supplies
 * chosen keys, failures and a call count. One table of key lengths drives both the acceptance test
 * and the exchange of boxes with Python.
 */
#include "app/secrets/EncryptedCodableStore.h"
#include "app/secrets/AESGCM.h"
#include "app/secrets/InMemorySymmetricKeyStore.h"
#include "app/process/RealCLIProcessRunner.h"
#include "support/CaseName.h"
#include "support/TemporaryDirectory.h"

#include "app/base/SecureRandom.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pallinor {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Variables = std::map<std::string, std::string>;

// A key store that hands out a given key (or fails) and counts how often it was asked.
class CountingKeyStore : public SymmetricKeyStore {
public:
    explicit CountingKeyStore(SymmetricKey key)
        : key_(std::move(key)) {}

    SymmetricKey loadOrCreateKey() override {
        // Counted before the failure check, so a request that ends in an exception counts too.
        ++calls;
        if (fails) {
            throw std::runtime_error("no key");
        }
        return key_;
    }

    int calls = 0;
    bool fails = false;

private:
    SymmetricKey key_;
};

// The accented letter takes two bytes, so a length counted in characters would be off by one, and
// the empty value has to survive the round trip as well.
const Variables sampleVariables = {{"PATH", "/usr/bin"}, {"TOKEN", "s3cr\xc3\xa9t"}, {"EMPTY", ""}};

TEST(EncryptedCodableStore, SealsEachTimeUnderAFreshNonceAndOpensWhatItSealed) {
    EncryptedCodableStore store(std::make_shared<InMemorySymmetricKeyStore>());
    const std::optional<Bytes> first = store.encode(sampleVariables);
    const std::optional<Bytes> second = store.encode(sampleVariables);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    // Looks at the nonces alone. Using one twice under the same key would break AES-GCM, so
    // differing boxes are not enough of a check.
    EXPECT_NE(Bytes(first->begin(), first->begin() + 12), Bytes(second->begin(), second->begin() + 12));
    // Nonce, the compact JSON text's length in ciphertext, tag.
    EXPECT_EQ(first->size(), 12 + encodeJson(sampleVariables).size() + 16);
    EXPECT_EQ(store.decode<Variables>(*first), sampleVariables);
    EXPECT_EQ(store.decode<Variables>(*second), sampleVariables);
}

TEST(EncryptedCodableStore, DocumentsTooShortForNonceAndTagNeverAskTheKeyStore) {
    const auto keys = std::make_shared<CountingKeyStore>(secureRandomBytes(32));
    EncryptedCodableStore store(keys);
    // 27 is the longest length that is too short, one below 12 + 16 = 28.
    for (const std::size_t size : {0, 1, 12, 27}) {
        EXPECT_EQ(store.decode<Variables>(Bytes(size, 0x41)), std::nullopt) << size;
    }
    EXPECT_EQ(keys->calls, 0);
    // An empty plaintext makes a 28-byte box: that one is opened (and is no JSON).
    const std::optional<Bytes> empty = store.seal("");
    ASSERT_TRUE(empty);
    ASSERT_EQ(empty->size(), 28u);
    EXPECT_EQ(store.open(*empty), "");
    EXPECT_EQ(store.decode<Variables>(*empty), std::nullopt);
    // One call each for seal, open and decode; the four short documents above added none.
    EXPECT_EQ(keys->calls, 3);
}

TEST(EncryptedCodableStore, AnyAlteredByteOrAnotherKeyOpensNothing) {
    EncryptedCodableStore store(std::make_shared<InMemorySymmetricKeyStore>());
    const Bytes sealed = *store.encode(sampleVariables);
    // Flips one bit at each position in turn, so the nonce, the ciphertext and the tag are all
    // covered.
    for (std::size_t index = 0; index < sealed.size(); ++index) {
        Bytes altered = sealed;
        altered[index] ^= 0x01;
        EXPECT_EQ(store.decode<Variables>(altered), std::nullopt) << "byte " << index;
    }
    // The box is still longer than 28 bytes, so it passes the length check and has to fail on its
    // tag.
    Bytes truncated(sealed.begin(), sealed.end() - 1);
    EXPECT_EQ(store.decode<Variables>(truncated), std::nullopt);
    // Each in-memory store makes its own random key, so this one cannot open the box.
    EncryptedCodableStore other(std::make_shared<InMemorySymmetricKeyStore>());
    EXPECT_EQ(other.decode<Variables>(sealed), std::nullopt);
}

TEST(EncryptedCodableStore, JsonOfAnotherShapeDecodesToNothing) {
    EncryptedCodableStore store(std::make_shared<InMemorySymmetricKeyStore>());
    // This box is authentic and opens under the right key. The nullopt below therefore comes from
    // reading a JSON array as a map.
    const Bytes sealed = *store.encode(std::vector<std::string>{"a", "b"});
    EXPECT_EQ(store.decode<Variables>(sealed), std::nullopt);
    EXPECT_EQ(store.decode<std::vector<std::string>>(sealed), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(store.decode<Variables>(*store.seal("{\"a\":")), std::nullopt);
}

TEST(EncryptedCodableStore, AFailingKeyStoreGivesNothingEitherWay) {
    const auto keys = std::make_shared<CountingKeyStore>(secureRandomBytes(32));
    EncryptedCodableStore store(keys);
    // Sealed while the key store still works, so the decode below can fail only for want of the
    // key. The flag reaches the store because both share the same key store object.
    const Bytes sealed = *store.encode(sampleVariables);
    keys->fails = true;
    EXPECT_EQ(store.encode(sampleVariables), std::nullopt);
    EXPECT_EQ(store.decode<Variables>(sealed), std::nullopt);
}

struct KeyLengthRow {
    std::string name;
    std::size_t keyLength;
    bool accepted;
};

class KeyLength : public ::testing::TestWithParam<KeyLengthRow> {};

TEST_P(KeyLength, PicksTheAESVariantOrRefuses) {
    const KeyLengthRow& row = GetParam();
    const SymmetricKey key = secureRandomBytes(row.keyLength);
    EncryptedCodableStore store(std::make_shared<CountingKeyStore>(key));
    const std::optional<Bytes> sealed = store.encode(sampleVariables);
    EXPECT_EQ(sealed.has_value(), row.accepted);
    // A longer key is refused, not cut to its first 32 bytes.
    if (row.keyLength > 32) {
        const SymmetricKey prefix(key.begin(), key.begin() + 32);
        // The box is sealed under the first 32 bytes of the key. If a 33-byte key were cut to 32,
        // it would open here.
        EXPECT_EQ(openAESGCM(key, *sealAESGCM(prefix, "{}")), std::nullopt);
    }
    if (sealed) {
        EXPECT_EQ(store.decode<Variables>(*sealed), sampleVariables);
    }
}

// The order matters: the Python suite takes the first three rows, which must remain accepted
// lengths.
const KeyLengthRow keyLengthRows[] = {
    {"aes_128", 16, true},    {"aes_192", 24, true},   {"aes_256", 32, true},     {"empty", 0, false},
    {"one_short", 31, false}, {"one_long", 33, false}, {"sixty_four", 64, false},
};

INSTANTIATE_TEST_SUITE_P(Table, KeyLength, ::testing::ValuesIn(keyLengthRows), test::CaseName());

TEST(InMemorySymmetricKeyStore, HoldsOneRandom256BitKeyPerStore) {
    InMemorySymmetricKeyStore store;
    const SymmetricKey key = store.loadOrCreateKey();
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(store.loadOrCreateKey(), key);
    // A second, temporary store must not share the first one's key.
    EXPECT_NE(InMemorySymmetricKeyStore().loadOrCreateKey(), key);
}

// The sealed layout against another implementation: Debian's python3-cryptography, both ways.
class SealedLayoutInterop : public test::TemporaryDirectoryTest, public ::testing::WithParamInterface<KeyLengthRow> {
protected:
    std::string python(const std::string& script, const std::vector<std::string>& arguments) {
        // With -c, Python puts "-c" in sys.argv[0], so the first of the given arguments is
        // sys.argv[1].
        std::vector<std::string> all = {"-c", script};
        all.insert(all.end(), arguments.begin(), arguments.end());
        const CLICommandResult result = RealCLIProcessRunner().run("/usr/bin/python3", all, std::nullopt, "", 60.0);
        // A fatal assertion needs a void function, so a failed script is recorded here and its
        // output is still returned.
        EXPECT_EQ(result.exitCode, 0) << result.stderr;
        return result.stdout;
    }

    static std::string hex(const SymmetricKey& key) {
        static constexpr char digits[] = "0123456789abcdef";
        std::string text;
        for (const std::uint8_t byte : key) {
            // High half first: 0xA7 becomes "a7", and 0x05 keeps its zero as "05", which
            // bytes.fromhex needs.
            text.push_back(digits[byte >> 4]);
            text.push_back(digits[byte & 15]);
        }
        return text;
    }
};

TEST_P(SealedLayoutInterop, PythonOpensOurDocumentsAndWeOpenItsBoxes) {
    const SymmetricKey key = secureRandomBytes(GetParam().keyLength);
    EncryptedCodableStore store(std::make_shared<CountingKeyStore>(key));

    const auto ours = tempPath() / "ours.bin";
    // The optional is dereferenced unchecked because this suite runs only with accepted key
    // lengths.
    const Bytes sealed = *store.encode(sampleVariables);
    test::writeFile(ours, std::string(sealed.begin(), sealed.end()));
    // Python's decrypt takes the ciphertext with the tag at its end, hence box[12:] in one piece.
    // None means no associated data, so the box must have been sealed without any.
    const std::string opened = python("import sys\n"
                                      "from cryptography.hazmat.primitives.ciphers.aead import AESGCM\n"
                                      "box = open(sys.argv[2], 'rb').read()\n"
                                      "plain = AESGCM(bytes.fromhex(sys.argv[1])).decrypt(box[:12], box[12:], None)\n"
                                      "sys.stdout.write(plain.decode('utf-8'))\n",
                                      {hex(key), ours.string()});
    EXPECT_EQ(opened, encodeJson(sampleVariables));

    const auto theirs = tempPath() / "theirs.bin";
    // The other direction: Python picks the nonce and writes the box, and the store must read it
    // as a map.
    python("import os, sys\n"
           "from cryptography.hazmat.primitives.ciphers.aead import AESGCM\n"
           "nonce = os.urandom(12)\n"
           "box = nonce + AESGCM(bytes.fromhex(sys.argv[1])).encrypt(nonce, sys.argv[3].encode('utf-8'), None)\n"
           "open(sys.argv[2], 'wb').write(box)\n",
           {hex(key), theirs.string(), R"({"HOME":"/root","LANG":"C.UTF-8"})"});
    const std::string box = test::readFile(theirs);
    EXPECT_EQ(store.decode<Variables>(Bytes(box.begin(), box.end())),
              (Variables{{"HOME", "/root"}, {"LANG", "C.UTF-8"}}));
}

// The pointer range covers rows 0 to 2, the 16, 24 and 32 byte keys.
INSTANTIATE_TEST_SUITE_P(Table, SealedLayoutInterop,
                         ::testing::ValuesIn(std::vector<KeyLengthRow>(keyLengthRows, keyLengthRows + 3)),
                         test::CaseName());

} // namespace
} // namespace pallinor
