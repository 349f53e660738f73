/*
 * Shows the current push-to-talk key beside one button that either starts or cancels recording a
 * new one. A click only calls a session operation; the labels change when the state signals a new
 * key or a change of recording. Both signals lead to the same refresh, which takes all its texts
 * from one function, so key and button cannot show different modes.
 */
#include "ui/push_to_talk/push_to_talk_key_control.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "session/session_operations.h"
#include "session/session_state.h"
#include "ui/forms/qt_text.h"
#include "ui/forms/text_styles.h"
#include "ui/push_to_talk/push_to_talk_key_control_text.h"

namespace quillory {

// Keeps references to the state and the operations, so both must outlive the control.
PushToTalkKeyControl::PushToTalkKeyControl(SessionState& state, SessionOperations& operations,
                                           QWidget* parent)
    : QWidget(parent), state_(state), operations_(operations) {
  setObjectName("pushToTalkKeyControl");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);

  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  auto* title = new QLabel(qtText(PushToTalkKeyControlText::title), this);
  TextStyles::setFont(*title, TextStyles::Font::caption);
  TextStyles::setSecondary(*title);
  key_ = new QLabel(this);
  key_->setObjectName("pushToTalkKey");
  // Plain text keeps a key label from being read as markup.
  key_->setTextFormat(Qt::PlainText);
  TextStyles::setFont(*key_, TextStyles::Font::bodyMedium);
  button_ = new QPushButton(this);
  button_->setObjectName("recordKey");
  button_->setAutoDefault(false);
  row->addWidget(title);
  row->addWidget(key_);
  row->addWidget(button_);
  row->addStretch(1);
  column->addLayout(row);

  auto* note = new QLabel(qtText(PushToTalkKeyControlText::note), this);
  note->setWordWrap(true);
  TextStyles::setFont(*note, TextStyles::Font::caption);
  TextStyles::setSecondary(*note);
  column->addWidget(note);

  connect(button_, &QPushButton::clicked, this, [this] {
    // The mode is asked of the state at the moment of the click, not taken from the button's title
    // or a local flag, so there is no second copy to keep in step.
    if (state_.isRecordingPushToTalkKey()) {
      operations_.stopKeyRecording();
    } else {
      operations_.startKeyRecording();
    }
  });
  connect(&state_, &SessionState::pushToTalkKeyChanged, this, &PushToTalkKeyControl::refresh);
  connect(&state_, &SessionState::isRecordingPushToTalkKeyChanged, this,
          &PushToTalkKeyControl::refresh);
  // Sets the first texts, which no signal brings. It must come after key_ and button_ are created,
  // as refresh uses both.
  refresh();
}

void PushToTalkKeyControl::refresh() {
  const auto shown =
      PushToTalkKeyControlText::shown(state_.pushToTalkKey(), state_.isRecordingPushToTalkKey());
  key_->setText(QString::fromStdString(shown.key));
  // Set apart from the visible text because the two differ while recording.
  key_->setAccessibleName(QString::fromStdString(shown.keyAccessibleName));
  button_->setText(QString::fromStdString(shown.button));
  button_->setToolTip(QString::fromStdString(shown.button));
}

}  // namespace quillory
