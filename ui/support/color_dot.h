#pragma once

#include <QColor>
#include <QWidget>

namespace quillory {

// A filled circle of one colour: the recording indicator, the active profile's swatch.
class ColorDot : public QWidget {
  Q_OBJECT

 public:
  ColorDot(int diameter, QWidget* parent = nullptr);

  void setColor(const QColor& color);
  const QColor& color() const { return color_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
};

}  // namespace quillory
