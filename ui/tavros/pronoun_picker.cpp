#include "ui/tavros/pronoun_picker.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

namespace quillory {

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
    auto* segment = new QToolButton(this);
    const auto label = TavroPronouns::label(pronoun);
    segment->setText(QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())));
    segment->setObjectName(segment->text());
    segment->setCheckable(true);
    segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    group_->addButton(segment, static_cast<int>(i));
    row->addWidget(segment);
  }
  connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
    if (onChosen) onChosen(TavroPronouns::allCases[static_cast<size_t>(id)]);
  });
  setPronoun(TavroPronoun::they);
}

void PronounPicker::setPronoun(TavroPronoun pronoun) {
  for (size_t i = 0; i < TavroPronouns::allCases.size(); ++i) {
    if (TavroPronouns::allCases[i] == pronoun) group_->button(static_cast<int>(i))->setChecked(true);
  }
}

TavroPronoun PronounPicker::pronoun() const {
  const int id = group_->checkedId();
  return id < 0 ? TavroPronoun::they : TavroPronouns::allCases[static_cast<size_t>(id)];
}

}  // namespace quillory
