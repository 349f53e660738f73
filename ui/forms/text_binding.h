#pragma once

#include <string>

class QLineEdit;

namespace quillory {

class SessionState;

namespace TextBinding {

using Get = const std::string& (SessionState::*)() const;
using Set = void (SessionState::*)(const std::string&);
using Changed = void (SessionState::*)();

// Binds a text field to a text of the session state: every edit is written at once, and a
// change of the state shows in the field (unless it already shows that text, so typing keeps
// the cursor where it is).
void bind(QLineEdit& field, SessionState& state, Get get, Set set, Changed changed);

}  // namespace TextBinding

}  // namespace quillory
