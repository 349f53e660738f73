/*
 * Lays out the guide as a fixed title and introduction, a scrolling column of steps and a footer
 * with "Done". The permission rows, the app picker and the name fields are all given the session
 * state, so the sheet has no values to collect at the end. The button and the Return key both lead
 * to done(), which records the finish and then asks the owner to close the window.
 */
#include "ui/setup_guide/setup_guide_sheet.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "session/session_operations.h"
#include "session/session_state.h"
#include "ui/forms/app_picker.h"
#include "ui/forms/name_fields.h"
#include "ui/forms/screen_fit.h"
#include "ui/forms/text_styles.h"
#include "ui/permissions/permission_settings.h"
#include "ui/setup_guide/setup_guide.h"

namespace quillory {

SetupGuideSheet::SetupGuideSheet(SessionState& state, SessionOperations& operations,
                                 std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), state_(state), operations_(operations), dismiss_(std::move(dismiss)) {
  setObjectName("setupGuide");
  // The minimum passes through ScreenFit rather than being set directly as 560 by 560.
  setMinimumSize(ScreenFit::capped(QSize(560, 560)));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(14);

  auto* title = new QLabel(SetupGuide::title, this);
  TextStyles::setFont(*title, TextStyles::Font::title2);
  column->addWidget(title);
  auto* intro = new QLabel(
      "Four permissions, then the app you want to caption and the names that should appear in "
      "the transcript. You can open this again from the Help menu.",
      this);
  intro->setWordWrap(true);
  TextStyles::setSecondary(*intro);
  column->addWidget(intro);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName("setupScroll");
  // The steps take the viewport's width, which is why the horizontal scroll bar can stay off: the
  // content wraps or shrinks instead of running sideways.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* steps = new QWidget(scroll);
  auto* stepColumn = new QVBoxLayout(steps);
  stepColumn->setContentsMargins(0, 0, 8, 0);
  stepColumn->setSpacing(14);
  stepColumn->addWidget(
      new PermissionSettings(state_, operations_, PermissionRows::Style::guide, steps));

  auto* appStep = new QWidget(steps);
  appStep->setObjectName("appAndNames");
  auto* appColumn = new QVBoxLayout(appStep);
  appColumn->setContentsMargins(0, 0, 0, 0);
  appColumn->setSpacing(8);
  auto* heading = new QLabel("Tavro app and names", appStep);
  TextStyles::setFont(*heading, TextStyles::Font::headline);
  appColumn->addWidget(heading);
  auto* picker = new AppPicker(state_, appStep);
  appColumn->addWidget(picker, 0, Qt::AlignLeft);
  // The app can't be changed while capturing. The picker is the connection's context, so the
  // connection ends with it and the lambda never touches a deleted picker.
  auto follow = [this, picker] { picker->setEnabled(!state_.isCapturing()); };
  connect(&state_, &SessionState::isCapturingChanged, picker, follow);
  // The signal reports later changes only, so this call sets the state for a guide opened during a
  // capture.
  follow();
  auto* names = new QHBoxLayout;
  names->addWidget(NameFields::tavro(state_, appStep));
  names->addWidget(NameFields::user(state_, appStep));
  appColumn->addLayout(names);
  stepColumn->addWidget(appStep);
  // Spare height goes below the last step, which keeps the steps together at the top.
  stepColumn->addStretch(1);
  scroll->setWidget(steps);
  // The scroll area has the column's only stretch, so it takes the spare height and the footer
  // stays in view below it.
  column->addWidget(scroll, 1);

  auto* footer = new QHBoxLayout;
  footer->addStretch(1);
  auto* doneButton = new QPushButton("Done", this);
  doneButton->setObjectName("done");
  doneButton->setDefault(true);
  footer->addWidget(doneButton);
  column->addLayout(footer);
  connect(doneButton, &QPushButton::clicked, this, &SetupGuideSheet::done);
}

// The finish is recorded before the window is asked to close. An empty callback is allowed: the
// guide is then marked finished and the window stays.
void SetupGuideSheet::done() {
  SetupGuide::finish(state_, operations_);
  if (dismiss_) dismiss_();
}

void SetupGuideSheet::keyPressEvent(QKeyEvent* event) {
  // "Done" is the window's default action: Return that no field or button took presses it.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    done();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace quillory
