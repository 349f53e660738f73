/*
 * Creates line edits and ties each one to a single session text through TextBinding, which then
 * carries edits and state changes both ways.
 */
#include "ui/forms/name_fields.h"

#include <QLineEdit>

#include "session/session_state.h"
#include "ui/forms/text_binding.h"

namespace quillory::NameFields {

namespace {

QLineEdit* field(const char* name, const char* placeholder, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setPlaceholderText(placeholder);
  // The placeholder vanishes once there is text, so the accessible name keeps the field
  // identifiable.
  edit->setAccessibleName(placeholder);
  return edit;
}

}  // namespace

QLineEdit* tavro(SessionState& state, QWidget* parent) {
  QLineEdit* edit = field("tavroName", "Tavro name", parent);
  // Getter, setter and signal must concern the same text, or edits and display would drift apart.
  TextBinding::bind(*edit, state, &SessionState::tavroName, &SessionState::setTavroName,
                    &SessionState::tavroNameChanged);
  return edit;
}

QLineEdit* user(SessionState& state, QWidget* parent) {
  QLineEdit* edit = field("userName", "Your name", parent);
  TextBinding::bind(*edit, state, &SessionState::userName, &SessionState::setUserName,
                    &SessionState::userNameChanged);
  return edit;
}

}  // namespace quillory::NameFields
