#pragma once

#include <QWidget>
#include <functional>

#include "core/appearance/tavro_profile.h"

class QButtonGroup;

namespace quillory {

// The segmented "Pronouns" picker: one segment per pronoun, "He", "She", "They".
class PronounPicker : public QWidget {
  Q_OBJECT

 public:
  explicit PronounPicker(QWidget* parent = nullptr);

  void setPronoun(TavroPronoun pronoun);
  TavroPronoun pronoun() const;

  // A segment the user chose.
  std::function<void(TavroPronoun)> onChosen;

 private:
  QButtonGroup* group_ = nullptr;
};

}  // namespace quillory
