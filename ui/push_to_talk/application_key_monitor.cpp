#include "ui/push_to_talk/application_key_monitor.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <algorithm>

namespace quillory {

struct ApplicationKeyMonitor::Watch {
  std::function<bool(const PushToTalkEvent&)> handler;
  std::unique_ptr<NativeKeyTranslator> translator;
};

class ApplicationKeyMonitor::Handle : public LocalKeyMonitor::Installation {
 public:
  Handle(std::weak_ptr<ApplicationKeyMonitor*> monitor, Watch* watch)
      : monitor_(std::move(monitor)), watch_(watch) {}
  ~Handle() override {
    if (auto monitor = monitor_.lock()) (*monitor)->remove(watch_);
  }

 private:
  std::weak_ptr<ApplicationKeyMonitor*> monitor_;
  Watch* watch_;
};

ApplicationKeyMonitor::ApplicationKeyMonitor(MakeNativeKeyTranslator makeTranslator,
                                             QObject* parent)
    : QObject(parent),
      makeTranslator_(std::move(makeTranslator)),
      alive_(std::make_shared<ApplicationKeyMonitor*>(this)) {}

ApplicationKeyMonitor::~ApplicationKeyMonitor() {
  alive_.reset();
  if (!watches_.empty() && QCoreApplication::instance()) {
    QCoreApplication::instance()->removeEventFilter(this);
  }
}

std::unique_ptr<LocalKeyMonitor::Installation> ApplicationKeyMonitor::install(
    std::function<bool(const PushToTalkEvent&)> handler) {
  auto watch = std::make_shared<Watch>();
  watch->handler = std::move(handler);
  watch->translator = makeTranslator_ ? makeTranslator_() : nullptr;
  if (watches_.empty() && QCoreApplication::instance()) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  watches_.push_back(watch);
  return std::make_unique<Handle>(alive_, watch.get());
}

void ApplicationKeyMonitor::remove(Watch* watch) {
  std::erase_if(watches_, [watch](const auto& held) { return held.get() == watch; });
  if (watches_.empty() && QCoreApplication::instance()) {
    QCoreApplication::instance()->removeEventFilter(this);
  }
}

bool ApplicationKeyMonitor::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watches_.empty() ||
      (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)) {
    return QObject::eventFilter(watched, event);
  }
  // While recording, a key press is a candidate key, never a menu shortcut.
  if (type == QEvent::ShortcutOverride) {
    event->accept();
    return true;
  }

  auto* key = static_cast<QKeyEvent*>(event);
  const unsigned code = key->nativeScanCode();
  const bool press = type == QEvent::KeyPress;
  bool taken = false;
  // A handler may end its own watch (or another): walk a copy and skip the ones gone since.
  const auto watches = watches_;
  for (const auto& watch : watches) {
    if (std::find(watches_.begin(), watches_.end(), watch) == watches_.end()) continue;
    std::optional<PushToTalkEvent> translated;
    if (watch->translator) {
      translated = press ? watch->translator->press(code) : watch->translator->release(code);
    }
    if (translated && std::holds_alternative<PushToTalkEvents::KeyUp>(*translated)) {
      // Releases of ordinary keys are not watched; they go on to the windows.
      continue;
    }
    if (!translated) {
      // A press the model has no code for still cannot reach a window while recording.
      taken = taken || press;
      continue;
    }
    if (auto* down = std::get_if<PushToTalkEvents::KeyDown>(&*translated)) {
      // The desktop knows about repeats of keys that were down before the watch began.
      down->isRepeat = down->isRepeat || key->isAutoRepeat();
    }
    if (watch->handler && watch->handler(*translated)) taken = true;
  }
  if (!taken) return QObject::eventFilter(watched, event);
  // Accepted, so that Qt does not offer the event to the parent widgets as well.
  event->accept();
  return true;
}

}  // namespace quillory
