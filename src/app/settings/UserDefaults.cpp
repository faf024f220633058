/*
 * Keeps typed values in a map behind a mutex and tells subscribers which key changed. A change
 * updates the map and calls the subclass's save() under that mutex, then releases it before the
 * handlers run, so a handler may use the store itself. Handlers live in a registry with its own
 * mutex; the store owns it and subscriptions point to it weakly, so they may outlive the store.
 */
#include "app/settings/UserDefaults.h"

namespace pallinor {

// Ids start at 1, which leaves 0 for an empty subscription. The map is ordered by id, so handlers
// run in the order they subscribed.
struct UserDefaults::Subscription::Registry {
    std::mutex mutex;
    std::uint64_t lastId = 0;
    std::map<std::uint64_t, std::shared_ptr<const ChangeHandler>> handlers;
};

UserDefaults::Subscription::Subscription(std::weak_ptr<Registry> registry, std::uint64_t id)
    : registry_(std::move(registry))
    , id_(id) {}

UserDefaults::Subscription::Subscription(Subscription&& other) noexcept
    : registry_(std::move(other.registry_))
    , id_(std::exchange(other.id_, 0)) {}

UserDefaults::Subscription& UserDefaults::Subscription::operator=(Subscription&& other) noexcept {
    // Without this check, assigning a subscription to itself would unregister its own handler.
    if (this != &other) {
        reset();
        registry_ = std::move(other.registry_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

// Does nothing more than clear the fields when the store is gone, and may be called twice. A
// handler that notifyChanged() has already picked up can still run after this returns.
void UserDefaults::Subscription::reset() {
    if (const std::shared_ptr<Registry> registry = registry_.lock()) {
        const std::lock_guard lock(registry->mutex);
        registry->handlers.erase(id_);
    }
    registry_.reset();
    id_ = 0;
}

UserDefaults::UserDefaults()
    : registry_(std::make_shared<Subscription::Registry>()) {}

UserDefaults::~UserDefaults() = default;

std::optional<UserDefaults::Value> UserDefaults::value(const std::string& key) const {
    const std::lock_guard lock(mutex_);
    const auto found = values_.find(key);
    if (found == values_.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool UserDefaults::contains(const std::string& key) const {
    const std::lock_guard lock(mutex_);
    return values_.contains(key);
}

std::vector<std::string> UserDefaults::keys() const {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> found;
    found.reserve(values_.size());
    for (const auto& [key, value] : values_) {
        found.push_back(key);
    }
    return found;
}

namespace {

// There is no conversion between types: getDouble() on a stored integer 5 gives nothing, just as
// for an absent key.
template<class T>
std::optional<T> valueOfType(std::optional<UserDefaults::Value> value) {
    if (value) {
        if (T* typed = std::get_if<T>(&*value)) {
            return std::move(*typed);
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<bool> UserDefaults::getBool(const std::string& key) const {
    return valueOfType<bool>(value(key));
}

std::optional<std::int64_t> UserDefaults::getInteger(const std::string& key) const {
    return valueOfType<std::int64_t>(value(key));
}

std::optional<double> UserDefaults::getDouble(const std::string& key) const {
    return valueOfType<double>(value(key));
}

std::optional<std::string> UserDefaults::getString(const std::string& key) const {
    return valueOfType<std::string>(value(key));
}

std::optional<UserDefaults::Data> UserDefaults::getData(const std::string& key) const {
    return valueOfType<Data>(value(key));
}

std::optional<UserDefaults::StringList> UserDefaults::getStringList(const std::string& key) const {
    return valueOfType<StringList>(value(key));
}

std::optional<UserDefaults::StringMap> UserDefaults::getStringMap(const std::string& key) const {
    return valueOfType<StringMap>(value(key));
}

void UserDefaults::setValue(const std::string& key, Value value) {
    {
        const std::lock_guard lock(mutex_);
        const auto found = values_.find(key);
        // Equality includes the type, so replacing the integer 1 with the double 1.0 is a change.
        // NaN never equals itself, so setting it again saves and notifies each time.
        if (found != values_.end() && found->second == value) {
            return;
        }
        values_.insert_or_assign(key, std::move(value));
        // Saving under the mutex keeps the saves in the order of the changes.
        save(values_, key);
    }
    notifyChanged(key);
}

void UserDefaults::remove(const std::string& key) {
    {
        const std::lock_guard lock(mutex_);
        if (values_.erase(key) == 0) {
            return;
        }
        // The map no longer holds the key, which is how save() can tell a removal from a new
        // value.
        save(values_, key);
    }
    notifyChanged(key);
}

UserDefaults::Subscription UserDefaults::subscribe(ChangeHandler handler) {
    const std::lock_guard lock(registry_->mutex);
    const std::uint64_t id = ++registry_->lastId;
    registry_->handlers.emplace(id, std::make_shared<const ChangeHandler>(std::move(handler)));
    return Subscription(registry_, id);
}

void UserDefaults::loadValues(Values values) {
    const std::lock_guard lock(mutex_);
    values_ = std::move(values);
}

// The shared pointers are copied under the lock and called without it, so a handler may subscribe
// or reset a subscription, and it stays alive while it runs. An exception from one skips the rest
// and reaches the caller, with the change already made.
void UserDefaults::notifyChanged(const std::string& key) const {
    std::vector<std::shared_ptr<const ChangeHandler>> handlers;
    {
        const std::lock_guard lock(registry_->mutex);
        for (const auto& [id, handler] : registry_->handlers) {
            handlers.push_back(handler);
        }
    }
    for (const auto& handler : handlers) {
        (*handler)(key);
    }
}

} // namespace pallinor
