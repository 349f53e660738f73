#pragma once

class QLineEdit;
class QWidget;

namespace quillory {

class SessionState;

// The two name fields of the settings window and the setup guide, bound to tavroName and
// userName (placeholders "Tavro name" and "Your name").
namespace NameFields {

QLineEdit* tavro(SessionState& state, QWidget* parent);
QLineEdit* user(SessionState& state, QWidget* parent);

}  // namespace NameFields

}  // namespace quillory
