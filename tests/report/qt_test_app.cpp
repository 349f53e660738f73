/*
 * Gives tests a headless Qt application and a time-limited way to run its event loop.
 */
#include "tests/report/qt_test_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <cstdlib>

namespace quillory::testing {

void ensureQtApplication() {
  // An application made earlier, by whoever made it, is kept, since Qt allows just one per
  // process.
  if (QCoreApplication::instance()) return;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // QApplication holds on to argc and argv by reference, so they must outlive this call.
  static int argc = 1;
  static char name[] = "report_tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // lives for the whole test run
}

bool runEventsUntil(const std::function<bool()>& done, double seconds) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < static_cast<qint64>(seconds * 1000.0)) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!done()) QThread::msleep(1);
  }
  return done();
}

}  // namespace quillory::testing
