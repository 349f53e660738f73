/*
 * Shows a level as a caption above a painted bar. setLevel() turns the number into a LevelScale,
 * stores it in the meter, hands its percent text to accessibility and asks for a repaint; the bar
 * then reads the fraction and the accent flag back from the meter when it paints.
 */
#include "ui/meters/level_meter.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ui/forms/qt_text.h"
#include "ui/forms/text_styles.h"
#include "ui/support/system_look.h"

namespace quillory {

namespace {

constexpr int barHeight = 8;
constexpr double cornerRadius = 3;
constexpr double trackOpacity = 0.18;
constexpr double dimFillOpacity = 0.45;

}  // namespace

// Holds no level of its own, only a pointer to the meter, which is also its parent and so outlives
// it.
class LevelMeter::Bar : public QWidget {
 public:
  explicit Bar(LevelMeter* meter) : QWidget(meter), meter_(meter) {
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track(0, 0, width(), height());
    painter.setBrush(SystemLook::secondary(palette(), trackOpacity));
    painter.drawRoundedRect(track, cornerRadius, cornerRadius);
    const LevelScale& scale = meter_->scale();
    // At zero only the track is drawn.
    if (scale.fraction <= 0) return;
    QRectF fill = track;
    fill.setWidth(track.width() * scale.fraction);
    painter.setBrush(scale.accent ? SystemLook::accent(palette())
                                  : SystemLook::secondary(palette(), dimFillOpacity));
    // The horizontal radius is at most half the fill: a fraction of 0.02 on a 200 pixel bar fills
    // 4 pixels, so the radius is 2, not 3.
    painter.drawRoundedRect(fill, std::min(cornerRadius, fill.width() / 2), cornerRadius);
  }

 private:
  LevelMeter* meter_;
};

LevelMeter::LevelMeter(const std::string& title, QWidget* parent)
    : QWidget(parent),
      title_(SystemLook::plainLabel(QString::fromStdString(title), TextStyles::Font::caption, this)),
      bar_(new Bar(this)) {
  TextStyles::setSecondary(*title_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addWidget(title_, 0, Qt::AlignLeft);
  layout->addWidget(bar_);
  bar_->setAccessibleName(QString::fromStdString(LevelScale::accessibleLabel(title)));
  // Comes last because it needs bar_, and gives the bar an accessible value before any level
  // arrives.
  setLevel(0);
}

QWidget* LevelMeter::bar() const { return bar_; }

void LevelMeter::setLevel(float level) {
  scale_ = LevelScale::of(level);
  bar_->setAccessibleDescription(QString::fromStdString(scale_.percentText));
  bar_->update();
}

}  // namespace quillory
