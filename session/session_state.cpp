/*
 * Constructs and destroys the state; fields start from their in-class defaults.
 */
#include "session/session_state.h"

namespace quillory {

SessionState::SessionState(QObject* parent) : QObject(parent) {}

SessionState::~SessionState() = default;

}  // namespace quillory
