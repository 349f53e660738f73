/*
 * Carries signals into the Qt event loop: the handler writes one byte to a socket pair, and a
 * notifier on the other end runs the callback, where ordinary code is allowed again. The handler
 * finds the pair through the file-level writeEnd, and the former handlers are kept in previous, so
 * two instances would overwrite each other's values.
 */
#include "ui/application/quit_signals.h"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace quillory {

namespace {

constexpr std::array<int, 3> quitSignals = {SIGTERM, SIGINT, SIGHUP};
// Written by the handler only, which may run at any moment.
volatile sig_atomic_t writeEnd = -1;
struct sigaction previous[3];

void onQuitSignal(int number) {
  // write may change errno, which the interrupted code may be about to read.
  const int saved = errno;
  const char byte = char(number);
  if (writeEnd >= 0) {
    const ssize_t written = write(writeEnd, &byte, 1);
    (void)written;  // a full pipe already holds a wake-up
  }
  errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) != 0) {
    throw std::runtime_error("quit signals: no socket pair");
  }
  // Non-blocking ends let the read loop below stop once drained and keep the handler from hanging
  // on a full buffer.
  fcntl(fds_[0], F_SETFL, O_NONBLOCK);
  fcntl(fds_[1], F_SETFL, O_NONBLOCK);
  writeEnd = fds_[1];
  notifier_ = std::make_unique<QSocketNotifier>(fds_[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    char bytes[16];
    // Draining everything turns several waiting signals into one callback.
    while (read(fds_[0], bytes, sizeof bytes) > 0) {
    }
    if (onSignal_) onSignal_();
  });
  struct sigaction action {};
  action.sa_handler = onQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < quitSignals.size(); ++i) sigaction(quitSignals[i], &action, &previous[i]);
}

QuitSignals::~QuitSignals() {
  // The former handlers return before the descriptors close, so a later signal does not write to a
  // closed one.
  for (size_t i = 0; i < quitSignals.size(); ++i) sigaction(quitSignals[i], &previous[i], nullptr);
  writeEnd = -1;
  notifier_.reset();
  close(fds_[0]);
  close(fds_[1]);
}

}  // namespace quillory
