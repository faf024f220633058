// EnvVarItem: one editable row of the environment editor, the object its list and its edit fields share.
// Each of the three published members tells the observers which member is about to change before it does
// (the object as a whole changes whenever one of them does); `id` is made at random with the row and never
// changes. Confined to the main thread; not copyable. Making one throws SecureRandomError only when the random
// source fails.
//   EnvVarItem row("PATH", "/usr/bin", false);
//   row.observers().add([](EnvVarItem::Member) { redraw(); });
//   row.setValue(std::string(keyOnlyPlaceholder));
#pragma once

#include "app/base/UUID.h"
#include "app/model/ChangeObservers.h"
#include "app/model/Environment.h"

#include <string>

namespace pallinor {

class EnvVarItem {
public:
    enum class Member { key, value, keyOnly };

    EnvVarItem(std::string key, std::string value, bool keyOnly);
    EnvVarItem(const EnvVarItem&) = delete;
    EnvVarItem& operator=(const EnvVarItem&) = delete;

    const UUID& id() const { return id_; }
    const std::string& key() const { return key_; }
    const std::string& value() const { return value_; }
    bool keyOnly() const { return keyOnly_; }

    // Every set is announced, also one that stores the value already held.
    void setKey(std::string key);
    void setValue(std::string value);
    void setKeyOnly(bool keyOnly);

    // The row as a saved variable.
    EnvVarItemData data() const { return {key_, value_, keyOnly_}; }

    ChangeObservers<Member>& observers() { return observers_; }

private:
    UUID id_;
    std::string key_;
    std::string value_;
    bool keyOnly_;
    ChangeObservers<Member> observers_;
};

} // namespace pallinor
