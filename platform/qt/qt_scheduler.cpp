#include "platform/qt/qt_scheduler.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <limits>

#include "runtime/cancellable_work.h"

namespace quillory {

namespace {

// Work runs at most once and what it holds goes right after.
void runOnce(CancellableWork& pending) {
  auto work = pending.takeWork();
  if (work && *work) (*work)();
}

}  // namespace

QtScheduler::QtScheduler() : context_(std::make_unique<QObject>()) {}

QtScheduler::~QtScheduler() = default;

void QtScheduler::post(std::function<void()> work) {
  QMetaObject::invokeMethod(context_.get(), std::move(work), Qt::QueuedConnection);
}

CancelHandle QtScheduler::after(double seconds, std::function<void()> work) {
  auto pending = std::make_shared<CancellableWork>(std::move(work));
  if (!(seconds > 0)) {
    // Due now: queued behind work already posted, so posts and timers keep their order.
    QMetaObject::invokeMethod(
        context_.get(), [pending] { runOnce(*pending); }, Qt::QueuedConnection);
    return pending;
  }
  if (std::isinf(seconds)) return pending;  // never due

  // Rounded up, so the work never runs early; QTimer counts in int milliseconds.
  double milliseconds = std::ceil(seconds * 1000);
  int interval = milliseconds >= double(std::numeric_limits<int>::max())
                     ? std::numeric_limits<int>::max()
                     : static_cast<int>(milliseconds);
  QObject* context = context_.get();
  auto arm = [context, pending, interval] {
    auto* timer = new QTimer(context);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, pending] {
      timer->deleteLater();
      runOnce(*pending);
    });
    timer->start(interval);
  };
  // Timers belong to the GUI thread, so one asked for elsewhere is made there.
  if (QThread::currentThread() == context->thread()) {
    arm();
  } else {
    QMetaObject::invokeMethod(context, arm, Qt::QueuedConnection);
  }
  return pending;
}

}  // namespace quillory
