#pragma once

#include <QColor>
#include <QColorDialog>
#include <QPointer>
#include <QPushButton>
#include <functional>
#include <optional>

#include "core/appearance/caption_color.h"
#include "ui/forms/caption_color_picking.h"


namespace quillory {

// A swatch that opens a colour picker (without opacity). Only a colour the user confirms
// reaches `onPicked`; closing the picker any other way changes nothing.
class ColorWell : public QPushButton {
  Q_OBJECT

 public:
  explicit ColorWell(const QString& title, QWidget* parent = nullptr);

  void setColor(const CaptionColor& color);
  const CaptionColor& color() const { return color_; }

  // The confirmed colour in sRGB, or none when it could not be converted.
  std::function<void(const std::optional<CaptionColorPicking::Components>&)> onPicked;

  // The picker while it is open.
  QColorDialog* picker() const { return picker_; }

  // A picker's colour as sRGB components; none for an invalid colour.
  static std::optional<CaptionColorPicking::Components> components(const QColor& color);
  static QColor toQColor(const CaptionColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void openPicker();

  QString title_;
  CaptionColor color_;
  QPointer<QColorDialog> picker_;
};

}  // namespace quillory
