#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <functional>
#include <map>

class QWidget;

namespace quillory {

// The application's windows besides the main one, opened by id: each is created once, on its
// first opening, and raised on every later one. A closed window is only hidden, so what it
// shows survives; its content decides what to reset when it shows again.
class WindowRegistry : public QObject {
  Q_OBJECT

 public:
  struct Scene {
    QString title;
    // The first size; capped to the screen's available area.
    QSize defaultSize;
    // Builds the window's content (its one child); none yet means the window cannot open.
    std::function<QWidget*()> makeContent;
  };

  explicit WindowRegistry(QObject* parent = nullptr);
  ~WindowRegistry() override;

  // Declares a window; its content may come later with setContent.
  void define(const QString& id, Scene scene);
  void setContent(const QString& id, std::function<QWidget*()> makeContent);

  // Shows the window (creating it the first time), raises and activates it. Returns it, or
  // nullptr for an unknown id or one without content.
  QWidget* open(const QString& id);
  void close(const QString& id);
  // The window once created, else nullptr.
  QWidget* window(const QString& id) const;
  bool isShown(const QString& id) const;

 signals:
  void windowShown(const QString& id);
  void windowHidden(const QString& id);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Entry {
    Scene scene;
    QPointer<QWidget> window;
  };
  std::map<QString, Entry> entries_;
};

}  // namespace quillory
