#pragma once

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/support/key_value_store.h"
#include "session/session_state.h"
#include "tests/support/qt/qt_test_loop.h"
#include "tests/support/session/fake_session_operations.h"
#include "ui/application/ventrell_app.h"
#include "ui/updates/updater.h"

class QApplication;
class QWidget;

namespace quillory {

// The QApplication of the ui tests: offscreen, unless useWindowManagerDisplay() came first
// (then the X display with a window manager that scripts/test starts).
QApplication& uiApplication();
// For tests of what only a window manager does; false when scripts/test gave no such display.
bool useWindowManagerDisplay();

// Lets queued events run for a moment of real time.
void settle(int milliseconds = 50);

// Saves the widget's picture under the build folder's screenshots/ as <name>.png.
QString saveScreenshot(QWidget& widget, const QString& name);

// The application object on a fake session model.
class FakeUpdater final : public Updater {
 public:
  void start() override { ++starts; }
  void checkForUpdates() override { ++checks; }
  bool canCheckForUpdates() const override { return canCheck; }
  void report(bool state) {
    canCheck = state;
    if (onCanCheckChanged) onCanCheckChanged();
  }
  bool canCheck = true;
  int starts = 0;
  int checks = 0;
};

// The dark look a desktop in dark mode gives the application.
QPalette darkPalette();
// How the strongest ink in `area` of a picture reads on `background`: for text, the contrast
// of its fully covered pixels.
double inkContrast(const QImage& picture, const QRect& area, const QColor& background);

// A stand-in for the main window's content, so screenshots show the caption colours.
QWidget* makeSampleContent(const SessionState& state);

}  // namespace quillory
