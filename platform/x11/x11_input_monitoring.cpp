/*
 * Turns raw XInput 2 key events into push-to-talk events. createTap opens a connection, selects
 * the events and starts a thread that polls the connection, feeds key codes to a RawKeyTranslator
 * and passes what comes out to the callback on that same thread. Destroying the tap writes to an
 * eventfd, which wakes the thread, and then joins it. The access checks open a connection of their
 * own and drop it again, so their answers hold for that moment only.
 */
#include "platform/x11/x11_input_monitoring.h"

#include <X11/extensions/XInput2.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/x11/raw_key_translator.h"
#include "platform/x11/x_connection.h"

namespace quillory {

using namespace x11;

namespace {

struct XInput2 {
  // Number the server assigned to the extension; deliver compares it with the cookie's to skip
  // events of other extensions.
  int opcode = 0;
};

std::optional<XInput2> queryXInput2(Display* display) {
  int opcode = 0;
  int event = 0;
  int error = 0;
  if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) return std::nullopt;
  // A client that announces 2.0 gets no raw events while another client grabs the keyboard
  // (menus, games, window-manager shortcuts); from 2.1 on they arrive regardless of grabs.
  int major = 2;
  int minor = 1;
  // The call replaces both numbers with the version the server supports, and only the major one is
  // tested, so 2.0 passes while 1.x does not.
  if (XIQueryVersion(display, &major, &minor) != Success || major < 2) return std::nullopt;
  return XInput2{opcode};
}

class X11KeyEventTap : public KeyEventTap {
 public:
  static std::unique_ptr<X11KeyEventTap> create(
      const std::string& displayName, std::function<void(const PushToTalkEvent&)> onEvent) {
    auto connection = XConnection::open(displayName);
    if (!connection) return nullptr;
    const auto xinput = queryXInput2(connection->display());
    if (!xinput) return nullptr;
    {
      // The trap syncs once more when it ends, so its scope closes before the connection is moved
      // into the tap.
      XErrorTrap trap(connection->display());
      unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
      XISetMask(bits, XI_RawKeyPress);
      XISetMask(bits, XI_RawKeyRelease);
      XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
      XISelectEvents(connection->display(), connection->root(), &mask, 1);
      // Selecting events gets no reply, so a refusal shows only after the sync in
      // failedSinceLastCheck.
      if (trap.failedSinceLastCheck() || connection->lost()) return nullptr;
    }
    const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) return nullptr;
    return std::unique_ptr<X11KeyEventTap>(
        new X11KeyEventTap(std::move(connection), xinput->opcode, wake, std::move(onEvent)));
  }

  // Must not run inside onEvent_, since the thread would then join itself. The eventfd is never
  // read, so it stays readable and a write that comes before the poll still ends the loop.
  ~X11KeyEventTap() override {
    const uint64_t one = 1;
    if (write(wake_, &one, sizeof one) < 0) {
      // The eventfd cannot be full with one write; the thread also ends on its own when the
      // connection is lost.
    }
    thread_.join();
    // Closed after the join because the thread may be polling it until then.
    close(wake_);
  }

 private:
  X11KeyEventTap(std::unique_ptr<XConnection> connection, int opcode, int wake,
                 std::function<void(const PushToTalkEvent&)> onEvent)
      : connection_(std::move(connection)),
        opcode_(opcode),
        wake_(wake),
        onEvent_(std::move(onEvent)) {
    // Keys already down when listening starts would otherwise look like fresh presses later.
    char keys[32] = {};
    XQueryKeymap(connection_->display(), keys);
    std::vector<unsigned> held;
    for (unsigned code = 0; code < 256; ++code) {
      // One bit per keycode: code 38 is bit 6 of byte 4.
      if ((keys[code / 8] >> (code % 8)) & 1) held.push_back(code);
    }
    translator_.setHeld(held);
    // Started last, since run() uses the members set above.
    thread_ = std::thread([this] { run(); });
  }

  void run() {
    pthread_setname_np(pthread_self(), "quillory-keys");
    listen();
    // After a loss Xlib keeps the display locked by the thread that met it, so only this
    // thread can close it.
    connection_.reset();
  }

  void listen() {
    Display* display = connection_->display();
    while (!connection_->lost()) {
      // Xlib may already have read events into its own queue, where poll cannot see them, so the
      // queue is emptied before waiting.
      while (!connection_->lost() && XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        deliver(event);
      }
      if (connection_->lost()) break;
      pollfd fds[2] = {{connection_->fd(), POLLIN, 0}, {wake_, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (fds[1].revents != 0) break;
      // A hang-up with data still readable goes round again, so the remaining events are read
      // first.
      if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 &&
          (fds[0].revents & POLLIN) == 0) {
        break;
      }
    }
  }

  void deliver(XEvent& event) {
    if (event.type != GenericEvent || event.xcookie.extension != opcode_) return;
    if (!XGetEventData(connection_->display(), &event.xcookie)) return;
    std::optional<PushToTalkEvent> translated;
    const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
    if (event.xcookie.evtype == XI_RawKeyPress) {
      translated = translator_.press(static_cast<unsigned>(raw->detail));
    } else if (event.xcookie.evtype == XI_RawKeyRelease) {
      translated = translator_.release(static_cast<unsigned>(raw->detail));
    }
    // The data is freed before the callback runs; the translated event is a separate value and
    // outlives it.
    XFreeEventData(connection_->display(), &event.xcookie);
    if (translated) onEvent_(*translated);
  }

  std::unique_ptr<XConnection> connection_;
  int opcode_;
  int wake_;
  std::function<void(const PushToTalkEvent&)> onEvent_;
  RawKeyTranslator translator_;
  std::thread thread_;
};

}  // namespace

X11InputMonitoring::X11InputMonitoring(std::string displayName)
    : displayName_(std::move(displayName)) {}

bool X11InputMonitoring::xInput2Answers() {
  auto connection = XConnection::open(displayName_);
  return connection && queryXInput2(connection->display()).has_value() && !connection->lost();
}

std::unique_ptr<KeyEventTap> X11InputMonitoring::createTap(
    std::function<void(const PushToTalkEvent&)> onEvent) {
  return X11KeyEventTap::create(displayName_, std::move(onEvent));
}

InputMonitoring::Access X11InputMonitoring::checkListenAccess() {
  return xInput2Answers() ? Access::granted : Access::denied;
}

bool X11InputMonitoring::preflightListenEventAccess() {
  return xInput2Answers();
}
bool X11InputMonitoring::requestHidListenAccess() {
  return xInput2Answers();
}
bool X11InputMonitoring::requestListenEventAccess() {
  return xInput2Answers();
}

// Does all of createTap's work, thread included, and tears it down at once; the checks above stop
// at the version query.
bool X11InputMonitoring::probeTap() {
  return X11KeyEventTap::create(displayName_, [](const PushToTalkEvent&) {}) != nullptr;
}

std::string X11InputMonitoring::signingIdentity() {
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return "unsigned binary=" + (error ? std::string("unknown") : path.string());
}

}  // namespace quillory
