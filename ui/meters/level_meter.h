#pragma once

#include <QWidget>
#include <string>

#include "ui/meters/level_scale.h"

class QLabel;

namespace quillory {

// One audio level as a titled bar: the title above a rounded track that fills from the left.
class LevelMeter : public QWidget {
  Q_OBJECT

 public:
  explicit LevelMeter(const std::string& title, QWidget* parent = nullptr);

  void setLevel(float level);
  const LevelScale& scale() const { return scale_; }
  // The bar itself, which carries the accessible label and value.
  QWidget* bar() const;

 private:
  class Bar;
  QLabel* title_;
  Bar* bar_;
  LevelScale scale_ = LevelScale::of(0);
};

}  // namespace quillory
