#pragma once

#include <QObject>
#include <utility>

#include "session/session_state.h"

namespace quillory {

// Runs `refresh` (in `context`, which ends the connections when it goes) whenever one of the
// given published fields of the session changes.
template <typename Refresh, typename... Signals>
void whenChanged(const SessionState& state, QObject* context, Refresh refresh, Signals... changes) {
  (QObject::connect(&state, changes, context, refresh), ...);
}

}  // namespace quillory
