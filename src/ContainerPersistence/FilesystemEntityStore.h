// FilesystemEntityStore: an EntityStore that keeps each entity as <root>/<id>/entity.json, with an index read once
// when the store is opened. list() and retrieve() answer from the index; the writes check the disk first. One
// mutex per store serialises its operations, so any thread may call it; two stores on one root are not
// coordinated. Opening throws when the root cannot be listed; an entity file that cannot be read is logged and
// skipped. Writes replace entity.json whole. Errors: ContainerRuntimeError (invalidArgument, exists, notFound)
// and the file system's own.
//   FilesystemEntityStore<Network> store(root, "network", log);
//   store.create(network);
#pragma once

#include "Cofferly/ContainerRuntimeError.h"
#include "ContainerLog/Logger.h"
#include "ContainerPersistence/EntityFiles.h"
#include "ContainerPersistence/EntityStore.h"

#include <filesystem>
#include <map>
#include <mutex>

namespace ContainerPersistence {

template<StoredEntity T>
class FilesystemEntityStore : public EntityStore<T> {
public:
    FilesystemEntityStore(std::filesystem::path path, std::string type, ContainerLog::Logger log)
        : path_(std::move(path))
        , type_(std::move(type))
        , log_(std::move(log)) {
        EntityFiles::load(path_, log_, [this](const pallinor::Json& json) {
            T entity = T::fromJSON(pallinor::ObjectReader(json));
            index_.insert_or_assign(std::string(entity.id()), std::move(entity));
        });
    }

    const std::filesystem::path& path() const { return path_; }
    const std::string& type() const { return type_; }

    std::vector<T> list() override {
        std::lock_guard lock(mutex_);
        std::vector<T> entities;
        for (const auto& [id, entity] : index_) {
            entities.push_back(entity);
        }
        return entities;
    }

    std::optional<T> retrieve(const std::string& id) override {
        std::lock_guard lock(mutex_);
        const auto found = index_.find(id);
        return found == index_.end() ? std::nullopt : std::optional<T>(found->second);
    }

    void create(const T& entity) override {
        std::lock_guard lock(mutex_);
        const std::string id = entity.id();
        const std::filesystem::path file = EntityFiles::metadataPath(path_, id);
        if (std::filesystem::exists(file)) {
            throw Cofferly::ContainerRuntimeError(Cofferly::ContainerRuntimeError::Code::exists,
                                                  "entity " + id + " already exist");
        }
        std::filesystem::create_directories(file.parent_path());
        store(file, entity);
    }

    void update(const T& entity) override {
        std::lock_guard lock(mutex_);
        const std::string id = entity.id();
        const std::filesystem::path file = EntityFiles::metadataPath(path_, id);
        if (!std::filesystem::exists(file)) {
            throw notFound(id);
        }
        store(file, entity);
    }

    void upsert(const T& entity) override {
        std::lock_guard lock(mutex_);
        const std::filesystem::path file = EntityFiles::metadataPath(path_, entity.id());
        std::filesystem::create_directories(file.parent_path());
        store(file, entity);
    }

    void remove(const std::string& id) override {
        std::lock_guard lock(mutex_);
        const std::filesystem::path directory = EntityFiles::entityPath(path_, id);
        if (!std::filesystem::exists(std::filesystem::symlink_status(directory))) {
            throw notFound(id);
        }
        std::filesystem::remove_all(directory);
        index_.erase(id);
    }

    std::filesystem::path entityPath(const std::string& id) const { return EntityFiles::entityPath(path_, id); }

private:
    static Cofferly::ContainerRuntimeError notFound(const std::string& id) {
        return Cofferly::ContainerRuntimeError(Cofferly::ContainerRuntimeError::Code::notFound,
                                               "entity " + id + " not found");
    }

    void store(const std::filesystem::path& file, const T& entity) {
        EntityFiles::write(file, entity.toJSON());
        index_.insert_or_assign(std::string(entity.id()), entity);
    }

    std::filesystem::path path_;
    std::string type_;
    ContainerLog::Logger log_;
    std::mutex mutex_;
    std::map<std::string, T> index_;
};

} // namespace ContainerPersistence
