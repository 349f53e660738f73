#include "ui/forms/color_well.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionButton>

namespace quillory {

ColorWell::ColorWell(const QString& title, QWidget* parent) : QPushButton(parent), title_(title) {
  setAccessibleName(title);
  setFixedSize(48, 26);
  connect(this, &QPushButton::clicked, this, &ColorWell::openPicker);
}

void ColorWell::setColor(const CaptionColor& color) {
  if (color_ == color) return;
  color_ = color;
  update();
}

std::optional<CaptionColorPicking::Components> ColorWell::components(const QColor& color) {
  if (!color.isValid()) return std::nullopt;
  const QColor srgb = color.toExtendedRgb();
  if (!srgb.isValid()) return std::nullopt;
  return CaptionColorPicking::Components{srgb.redF(), srgb.greenF(), srgb.blueF(), srgb.alphaF()};
}

QColor ColorWell::toQColor(const CaptionColor& color) {
  return QColor::fromRgbF(float(color.red), float(color.green), float(color.blue),
                          float(color.alpha));
}

void ColorWell::openPicker() {
  if (picker_) {
    picker_->raise();
    return;
  }
  auto* picker = new QColorDialog(toQColor(color_), this);
  picker->setObjectName("colorPicker");
  picker->setWindowTitle(title_);
  // Qt's own picker everywhere, so that every desktop confirms and cancels the same way.
  picker->setOption(QColorDialog::DontUseNativeDialog);
  picker->setOption(QColorDialog::ShowAlphaChannel, false);
  picker->setAttribute(Qt::WA_DeleteOnClose);
  picker_ = picker;
  // colorSelected comes only from the picker's OK; Cancel, Escape and the close button send
  // nothing, where the static picker would hand back an invalid colour.
  connect(picker, &QColorDialog::colorSelected, this, [this](const QColor& chosen) {
    if (!chosen.isValid()) return;
    if (onPicked) onPicked(components(chosen));
  });
  picker->open();
}

void ColorWell::paintEvent(QPaintEvent* event) {
  QPushButton::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF swatch = QRectF(rect()).adjusted(7, 6, -7, -6);
  painter.setPen(QPen(palette().color(QPalette::Mid), 1));
  painter.setBrush(toQColor(color_));
  painter.drawRoundedRect(swatch, 3, 3);
}

}  // namespace quillory
