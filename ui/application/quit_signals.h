#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace quillory {

// SIGTERM, SIGINT and SIGHUP become one call on the main thread (through a self-pipe), so a
// signal quits through the same path as the Quit command: a running session is stopped and its
// transcript closed first. One instance at a time; the previous handlers come back with its end.
class QuitSignals : public QObject {
  Q_OBJECT

 public:
  explicit QuitSignals(std::function<void()> onSignal, QObject* parent = nullptr);
  ~QuitSignals() override;

 private:
  std::function<void()> onSignal_;
  int fds_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace quillory
