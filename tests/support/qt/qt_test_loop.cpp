/*
 * Lets tests run Qt code without a main loop of their own, spinning a local event loop until a
 * condition holds or time runs out.
 */
#include "tests/support/qt/qt_test_loop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace quillory {

void ensureCoreApplication() {
  if (QCoreApplication::instance()) return;
  // Static, as Qt keeps referring to these for the application's whole life.
  static int argc = 1;
  static char name[] = "quillory_tests";
  static char* argv[] = {name, nullptr};
  new QCoreApplication(argc, argv);  // lives for the whole test run
}

bool runUntil(const std::function<bool()>& done, int milliseconds) {
  if (done()) return true;
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(1);
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
  return done();
}

}  // namespace quillory
