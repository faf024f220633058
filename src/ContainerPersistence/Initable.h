// Initable: what the configuration loader asks of a configuration type: default construction gives the
// complete default value, the type reads itself through the record decoder and writes itself to JSON.
//   static_assert(Initable<ContainerSystemConfig>);
#pragma once

#include "ContainerPersistence/RecordDecoder.h"
#include "app/base/Json.h"

#include <concepts>

namespace ContainerPersistence {

template<class T>
concept Initable = std::default_initializable<T> && requires(const T& value, const Decoder& decoder) {
    { T::decode(decoder) } -> std::same_as<T>;
    { value.toJSON() } -> std::same_as<pallinor::Json>;
};

} // namespace ContainerPersistence
