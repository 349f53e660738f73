#pragma once

#include <QLabel>
#include <QList>
#include <QUrl>

namespace quillory {

// The bug-report window's drop target: takes drags that carry file locations and hands the
// dropped ones on; says whether a drag hovers so the window can light it up.
class ScreenshotDropZone : public QLabel {
  Q_OBJECT

 public:
  explicit ScreenshotDropZone(QWidget* parent = nullptr);

 signals:
  void targetedChanged(bool targeted);
  void dropped(const QList<QUrl>& urls);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

}  // namespace quillory
