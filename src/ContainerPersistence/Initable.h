// Initable: what the configuration loader asks of a configuration type: default construction gives the
// complete default value, and the type reads from and writes to JSON through the strict readers.
//   static_assert(Initable<ContainerSystemConfig>);
#pragma once

#include "app/base/JsonReader.h"

#include <concepts>

namespace ContainerPersistence {

template<class T>
concept Initable = std::default_initializable<T> && requires(const T& value, const pallinor::ObjectReader& reader) {
    { T::fromJSON(reader) } -> std::same_as<T>;
    { value.toJSON() } -> std::same_as<pallinor::Json>;
};

} // namespace ContainerPersistence
