#pragma once

#include <QString>
#include <QWidget>

namespace quillory {

// Plain text (never markup) that wraps within its width onto at most `maxLines` lines, the
// last one cut with an ellipsis, and asks for exactly the height those lines need. Its ideal
// width is the text on one line.
class LimitedLinesLabel : public QWidget {
  Q_OBJECT

 public:
  LimitedLinesLabel(int maxLines, QWidget* parent = nullptr);

  void setText(const QString& text);
  const QString& text() const { return text_; }
  void setTextColor(const QColor& color);

  // The lines the text takes at `width`, at most maxLines.
  int lineCount(int width) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct Laid {
    QStringList lines;
    bool cut = false;
  };
  Laid layOut(int width) const;

  int maxLines_;
  QString text_;
};

}  // namespace quillory
