/*
 * Shows a row of checkable buttons, one for each entry of TavroPronouns::allCases, and keeps the
 * choice in an exclusive button group. A button's id in the group is its index in that array, and
 * clicks, setPronoun() and pronoun() all translate through it. The widget holds no copy of the
 * pronoun: the checked button is the value.
 */
#include "ui/tavros/pronoun_picker.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolButton>

#include "ui/forms/qt_text.h"
#include "ui/support/system_look.h"

namespace quillory {

namespace {

// One segment. The chosen one takes the accent, as a selection does, deepened until its title
// reads on it: the style's own checked look, a slightly darker grey than its neighbours, did
// not tell it apart.
class Segment final : public QToolButton {
 public:
  using QToolButton::QToolButton;

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (!isChecked()) {
      QToolButton::paintEvent(event);
      return;
    }
    const QColor ink = palette().color(QPalette::HighlightedText);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SystemLook::readable(SystemLook::accent(palette()), ink));
    // The half-pixel inset keeps the antialiased edge inside the widget, where it is not clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    painter.setPen(ink);
    painter.drawText(rect(), Qt::AlignCenter, text());
    if (hasFocus()) {
      QStyleOptionFocusRect focus;
      focus.initFrom(this);
      focus.rect = rect().adjusted(2, 2, -2, -2);
      style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
  }
};

}  // namespace

PronounPicker::PronounPicker(QWidget* parent) : QWidget(parent) {
  setObjectName("pronouns");
  setAccessibleName("Pronouns");
  setToolTip("Pronouns");
  setMaximumWidth(220);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  group_ = new QButtonGroup(this);
  group_->setExclusive(true);
  for (size_t i = 0; i < TavroPronouns::allCases.size(); ++i) {
    const TavroPronoun pronoun = TavroPronouns::allCases[i];
    auto* segment = new Segment(this);
    segment->setText(qtText(TavroPronouns::label(pronoun)));
    segment->setObjectName(segment->text());
    segment->setCheckable(true);
    segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The id must stay the index into allCases, because the click handler and pronoun() index the
    // array with it unchecked.
    group_->addButton(segment, static_cast<int>(i));
    row->addWidget(segment);
  }
  // idClicked comes from a click and not from setChecked(), so setPronoun() does not call onChosen
  // and an owner may call it while redrawing.
  connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
    if (onChosen) onChosen(TavroPronouns::allCases[static_cast<size_t>(id)]);
  });
  setPronoun(TavroPronoun::they);
}

void PronounPicker::setPronoun(TavroPronoun pronoun) {
  for (size_t i = 0; i < TavroPronouns::allCases.size(); ++i) {
    // The exclusive group unchecks the previous segment itself.
    if (TavroPronouns::allCases[i] == pronoun) group_->button(static_cast<int>(i))->setChecked(true);
  }
}

TavroPronoun PronounPicker::pronoun() const {
  const int id = group_->checkedId();
  // checkedId() is -1 when no button is checked; that must not reach the array index.
  return id < 0 ? TavroPronoun::they : TavroPronouns::allCases[static_cast<size_t>(id)];
}

}  // namespace quillory
