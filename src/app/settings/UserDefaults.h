// UserDefaults: the application's settings, a typed key-value store. Keys are used exactly as given. Each
// value has one of seven types, and reading it as another type finds nothing: an integer is not a string,
// a bool is not an integer, a double is not an integer. Every member is thread-safe.
// Change handlers run after the value is stored (and saved), on the thread that made the change, with no
// lock of the store held, so a handler may read or change the store. Setting the value already stored, or
// removing a key that holds nothing, changes nothing and calls no handler.
//   auto subscription = defaults.subscribe([](const std::string& key) { ... });
//   defaults.setDouble("savedSplitWidth.containers.sidebar", 300.0);
//   std::optional<double> width = defaults.getDouble("savedSplitWidth.containers.sidebar");
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace pallinor {

class UserDefaults {
public:
    using Data = std::vector<std::uint8_t>;
    using StringList = std::vector<std::string>;
    using StringMap = std::map<std::string, std::string>;
    // The order of the types is part of the file format of JsonFileUserDefaults.
    using Value = std::variant<bool, std::int64_t, double, std::string, Data, StringList, StringMap>;
    using Values = std::map<std::string, Value>;
    using ChangeHandler = std::function<void(const std::string& key)>;

    // Ends the subscription when destroyed or reset. A change that another thread is delivering at that
    // moment may still reach the handler once. A subscription may outlive its store.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept;
        Subscription& operator=(Subscription&& other) noexcept;
        ~Subscription() { reset(); }

        void reset();

    private:
        friend class UserDefaults;
        struct Registry;
        Subscription(std::weak_ptr<Registry> registry, std::uint64_t id);

        std::weak_ptr<Registry> registry_;
        std::uint64_t id_ = 0;
    };

    virtual ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    std::optional<Value> value(const std::string& key) const;
    // True when the key holds a value of any type.
    bool contains(const std::string& key) const;
    // Every key that holds a value, in order.
    std::vector<std::string> keys() const;

    std::optional<bool> getBool(const std::string& key) const;
    std::optional<std::int64_t> getInteger(const std::string& key) const;
    std::optional<double> getDouble(const std::string& key) const;
    std::optional<std::string> getString(const std::string& key) const;
    std::optional<Data> getData(const std::string& key) const;
    std::optional<StringList> getStringList(const std::string& key) const;
    std::optional<StringMap> getStringMap(const std::string& key) const;

    void setValue(const std::string& key, Value value);
    void setBool(const std::string& key, bool value) { setValue(key, value); }
    void setInteger(const std::string& key, std::int64_t value) { setValue(key, value); }
    void setDouble(const std::string& key, double value) { setValue(key, value); }
    void setString(const std::string& key, std::string value) { setValue(key, std::move(value)); }
    void setData(const std::string& key, Data value) { setValue(key, std::move(value)); }
    void setStringList(const std::string& key, StringList value) { setValue(key, std::move(value)); }
    void setStringMap(const std::string& key, StringMap value) { setValue(key, std::move(value)); }
    void remove(const std::string& key);

    [[nodiscard]] Subscription subscribe(ChangeHandler handler);

protected:
    UserDefaults();
    // For a store that loads what it holds while it is being built, before anyone can see it.
    void loadValues(Values values);

private:
    // Called after each change with every value and the key that changed, the store's lock held, so that what
    // is saved follows the order of the changes. A store keeps the values in memory whether saving works or not.
    virtual void save(const Values& values, const std::string& changedKey) = 0;
    void notifyChanged(const std::string& key) const;

    mutable std::mutex mutex_;
    Values values_;
    std::shared_ptr<Subscription::Registry> registry_;
};

} // namespace pallinor
