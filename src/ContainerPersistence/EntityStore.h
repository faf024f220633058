// EntityStore: a keyed collection of records, each identified by its id() text. Every operation may throw;
// FilesystemEntityStore is the implementation that keeps them in files.
//   void keep(EntityStore<Network>& store, const Network& network) { store.upsert(network); }
#pragma once

#include "app/base/JsonReader.h"

#include <concepts>
#include <optional>
#include <string>
#include <vector>

namespace ContainerPersistence {

template<class T>
concept StoredEntity = requires(const T& entity, const pallinor::ObjectReader& reader) {
    { entity.id() } -> std::convertible_to<std::string>;
    { T::fromJSON(reader) } -> std::same_as<T>;
    { entity.toJSON() } -> std::same_as<pallinor::Json>;
};

template<StoredEntity T>
class EntityStore {
public:
    virtual ~EntityStore() = default;

    virtual std::vector<T> list() = 0;
    virtual void create(const T& entity) = 0;
    virtual std::optional<T> retrieve(const std::string& id) = 0;
    virtual void update(const T& entity) = 0;
    virtual void upsert(const T& entity) = 0;
    // Named for what it does: "delete" is taken by the language.
    virtual void remove(const std::string& id) = 0;
};

} // namespace ContainerPersistence
