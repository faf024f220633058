// StateObservation: the one way a screen follows AppState. The screen names the published fields it shows and
// gives one cheap, idempotent sync() that brings its texts, enabled states and visibility up to date; sync runs
// after each change of one of those fields, for as long as the receiver lives. Call sync once yourself after
// building the screen. Rows are rebuilt in sync only when their data changed. Main thread only.
//   observeState(state, this, {AppStateField::isLoading, AppStateField::selectedMenu}, [this] { sync(); });
#pragma once

#include "app/state/AppState.h"

#include <QMetaObject>

#include <functional>
#include <initializer_list>

class QObject;

namespace pallinor {

QMetaObject::Connection observeState(AppState& state, QObject* receiver, std::initializer_list<AppStateField> fields,
                                     std::function<void()> sync);

} // namespace pallinor
