#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

#include "core/control/push_to_talk_key.h"
#include "session/services/local_key_monitor.h"
#include "ui/push_to_talk/native_key_translator.h"

namespace quillory {

// Watches the key presses and modifier changes that reach any window of this application, for
// recording a push-to-talk key: an application event filter whose key events are translated
// from their native key codes; the session model's key recording watches through it. Main
// thread only. Destroying an installation ends its watch; its handler is not called afterwards.
class ApplicationKeyMonitor : public QObject, public LocalKeyMonitor {
  Q_OBJECT

 public:
  explicit ApplicationKeyMonitor(MakeNativeKeyTranslator makeTranslator,
                                 QObject* parent = nullptr);
  ~ApplicationKeyMonitor() override;

  // The handler gets every key down and modifier change; it returns true to take the event, so
  // that no window sees it. While a watch is installed, every key press is taken away from the
  // windows' shortcuts, and a press of a key without a code is taken as well.
  std::unique_ptr<Installation> install(
      std::function<bool(const PushToTalkEvent&)> handler) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Watch;
  class Handle;

  void remove(Watch* watch);

  MakeNativeKeyTranslator makeTranslator_;
  std::vector<std::shared_ptr<Watch>> watches_;
  std::shared_ptr<ApplicationKeyMonitor*> alive_;
};

}  // namespace quillory
