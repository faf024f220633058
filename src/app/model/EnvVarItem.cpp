/*
 * Fills a new row and announces each later change to its observers.
 */
#include "app/model/EnvVarItem.h"

#include <utility>

namespace pallinor {

EnvVarItem::EnvVarItem(std::string key, std::string value, bool keyOnly)
    : id_(UUID::random())
    , key_(std::move(key))
    , value_(std::move(value))
    , keyOnly_(keyOnly) {}

void EnvVarItem::setKey(std::string key) {
    // The notice must precede the store, since observers are told of a change still to come.
    observers_.notify(Member::key);
    key_ = std::move(key);
}

void EnvVarItem::setValue(std::string value) {
    observers_.notify(Member::value);
    value_ = std::move(value);
}

void EnvVarItem::setKeyOnly(bool keyOnly) {
    observers_.notify(Member::keyOnly);
    keyOnly_ = keyOnly;
}

} // namespace pallinor
