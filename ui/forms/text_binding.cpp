/*
 * Keeps a line edit and a session text equal in both directions.
 */
#include "ui/forms/text_binding.h"

#include <QLineEdit>

#include "session/session_state.h"

namespace quillory::TextBinding {

void bind(QLineEdit& field, SessionState& state, Get get, Set set, Changed changed) {
  auto show = [&field, &state, get] {
    const QString text = QString::fromStdString((state.*get)());
    if (field.text() != text) field.setText(text);
  };
  show();
  // The field is the context object, so deleting it ends this connection.
  QObject::connect(&state, changed, &field, show);
  // textEdited ignores setText, so show causes no write back.
  QObject::connect(&field, &QLineEdit::textEdited, &state,
                   [&state, set](const QString& text) { (state.*set)(text.toStdString()); });
}

}  // namespace quillory::TextBinding
