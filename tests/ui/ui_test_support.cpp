/*
 * Creates the one QApplication that the ui tests share, and offers helpers that run its event
 * loop, save pictures of widgets, measure contrast and build sample content.
 * useWindowManagerDisplay() only sets a flag, which uiApplication() reads when it creates the
 * application, so it has to come before the first uiApplication() call. From then on the platform
 * is fixed, and later calls return the existing object.
 */
#include "tests/ui/ui_test_support.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

#include "ui/support/system_look.h"

namespace quillory {

namespace {

bool wantsWindowManager = false;

}  // namespace

bool useWindowManagerDisplay() {
  const char* display = std::getenv("QUILLORY_TEST_WM_DISPLAY");
  if (!display || !*display) return false;
  wantsWindowManager = true;
  return true;
}

QApplication& uiApplication() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  if (wantsWindowManager) {
    // Qt reads both variables while QApplication is being constructed, so they are set before
    // that; the 1 replaces a value inherited from the shell.
    setenv("DISPLAY", std::getenv("QUILLORY_TEST_WM_DISPLAY"), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  } else {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  // QApplication keeps referring to argc and argv for as long as it lives, hence the statics.
  static int argc = 1;
  static char name[] = "ui_tests";
  static char* argv[] = {name, nullptr};
  return *new QApplication(argc, argv);  // lives for the whole test run
}

void settle(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

QString saveScreenshot(QWidget& widget, const QString& name) {
  const QString folder = QStringLiteral(QUILLORY_SCREENSHOT_DIR);
  QDir().mkpath(folder);
  const QString path = folder + "/" + name + ".png";
  widget.grab().save(path);
  return path;
}

QPalette darkPalette() {
  QPalette dark;
  const QColor window(0x35, 0x35, 0x35);
  for (auto role : {QPalette::Window, QPalette::Button}) dark.setColor(role, window);
  dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
  for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text,
                    QPalette::HighlightedText}) {
    dark.setColor(role, Qt::white);
  }
  dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
  return dark;
}

double inkContrast(const QImage& picture, const QRect& area, const QColor& background) {
  double strongest = 1;
  // right() and bottom() are inclusive in QRect, hence the <= below. An area outside the picture
  // gives an empty rectangle, the loops do not run and the result is 1.
  const QRect inside = area.intersected(picture.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      strongest = std::max(strongest, SystemLook::contrast(picture.pixelColor(x, y), background));
    }
  }
  return strongest;
}

QWidget* makeSampleContent(const SessionState& state) {
  // Has no parent, so the caller takes ownership; the layout and labels go with it.
  auto* content = new QWidget;
  content->setObjectName("sampleContent");
  // A child widget does not paint its palette's Window colour unless this is on.
  content->setAutoFillBackground(true);
  QPalette palette = content->palette();
  const auto& background = state.captionBackground();
  palette.setColor(QPalette::Window, QColor::fromRgbF(float(background.red), float(background.green),
                                                      float(background.blue)));
  content->setPalette(palette);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(16, 36, 16, 16);
  // The three values go in with one arg() call, so a "%2" inside a text would not be replaced.
  // They are read as rich text, so markup in them would take effect.
  auto line = [&](const QString& speaker, const CaptionColor& color, const QString& text) {
    auto* label = new QLabel(QString("<span style='color:%1'><b>%2</b></span> "
                                     "<span style='color:white'>%3</span>")
                                 .arg(QString::fromStdString(color.hexString()), speaker, text));
    label->setWordWrap(true);
    layout->addWidget(label);
  };
  line("Tavro", state.tavroColor(), "Good evening. Shall we begin where we left off?");
  line("Me", state.userColor(), "Yes, tell me about the lighthouse again.");
  layout->addStretch();
  return content;
}

}  // namespace quillory
