// ChangeObservers: the observers of one observable object of the core, told of each change by a plain call.
// Not thread-safe: it serves objects confined to one thread (the main thread). An observer may add or
// remove observers while it is told; those changes apply from the next notification.
//   const auto token = observers.add([] { refreshView(); });
//   observers.notify();
//   observers.remove(token);
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace pallinor {

template<class... Arguments>
class ChangeObservers {
public:
    using Observer = std::function<void(Arguments...)>;
    using Token = std::uint64_t;

    Token add(Observer observer) {
        observers_.emplace(++lastToken_, std::move(observer));
        return lastToken_;
    }

    void remove(Token token) { observers_.erase(token); }

    void notify(Arguments... arguments) const {
        const auto current = observers_; // a copy, so observers may change the list
        for (const auto& [token, observer] : current) {
            observer(arguments...);
        }
    }

private:
    std::map<Token, Observer> observers_;
    Token lastToken_ = 0;
};

} // namespace pallinor
