/*
 * Narrows AppState's change signal to the chosen fields, with the receiver as the connection's
 * context.
 */
#include "app/ui/kit/StateObservation.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace pallinor {

QMetaObject::Connection observeState(AppState& state, QObject* receiver, std::initializer_list<AppStateField> fields,
                                     std::function<void()> sync) {
    // The fields are copied into a vector because an initializer_list does not keep its elements
    // alive after the caller's expression.
    return QObject::connect(
        &state, &AppState::changed, receiver,
        [watched = std::vector<AppStateField>(fields), sync = std::move(sync)](AppStateField field) {
            if (std::find(watched.begin(), watched.end(), field) != watched.end()) {
                sync();
            }
        });
}

} // namespace pallinor
