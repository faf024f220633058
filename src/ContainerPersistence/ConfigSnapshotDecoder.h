// ConfigSnapshotDecoder: the record decoder over a ConfigSnapshot. A value's key is its coding path, so nested
// records read nested TOML tables; an array is one key. Integers are range-checked for the width asked for, arrays
// hold scalars only, and what a flat key space cannot express (maps, arrays of records or arrays) is refused with
// fixed messages. Types with a registered strategy (a URL, written as text) decode through it. Pure; one decoder
// may serve several decodes at once.
//   const ConfigSnapshotDecoder decoder({urlConfigDecodingStrategy()});
//   const auto config = decoder.decode<ContainerSystemConfig>(snapshot);
#pragma once

#include "ContainerPersistence/ConfigSnapshot.h"
#include "ContainerPersistence/RecordDecoder.h"

namespace ContainerPersistence {

struct ConfigDecodingStrategy {
    std::type_index valueType;
    DecodingStrategies::Decode decode;
};

std::unique_ptr<Decoder> snapshotDecoder(const ConfigSnapshot& snapshot,
                                         std::shared_ptr<const DecodingStrategies> strategies);

class ConfigSnapshotDecoder {
public:
    // A later strategy for a type replaces an earlier one.
    explicit ConfigSnapshotDecoder(const std::vector<ConfigDecodingStrategy>& decodingStrategies = {});

    // Strategies are not consulted for T itself. Throws pallinor::DecodingError.
    template<class T>
    T decode(const ConfigSnapshot& snapshot) const {
        if constexpr (IsMapType<T>::value) {
            failMapType({}, codingTypeName<T>());
        } else {
            return decodeValue<T>(*snapshotDecoder(snapshot, strategies_));
        }
    }

private:
    std::shared_ptr<const DecodingStrategies> strategies_;
};

} // namespace ContainerPersistence
