/*
 * Opens X connections and reports their errors and loss to the code that uses them.
 * XConnection::open installs the process-wide handlers, probes a local server for an answer, and
 * only then lets Xlib connect. Protocol errors reach handleXError, which counts them in the
 * innermost XErrorTrap of the reading thread, while an I/O error sets the connection's lost flag.
 * XDeadlines keeps a watcher thread that shuts down the socket of an overdue call, which turns the
 * stall into such a loss. The property readers copy their results and free Xlib's memory.
 */
#include "platform/x11/x_connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace quillory::x11 {

namespace {

// Innermost trap of this thread; per thread, so an error read by one thread is not counted in
// another's trap.
thread_local XErrorTrap* currentTrap = nullptr;

// Xlib's default handler prints and returns; Xlib then calls the connection's exit handler,
// which marks it lost instead of ending the process.
int quietIOError(Display*) {
  return 0;
}

void installHandlersOnce() {
  static std::once_flag once;
  // XInitThreads goes before the other Xlib calls here; the two handlers are process-wide, so they
  // are set once for all connections.
  std::call_once(once, [] {
    XInitThreads();
    XSetErrorHandler(handleXError);
    XSetIOErrorHandler(quietIOError);
  });
}

// The socket of a local display (":N", ":N.S", "unix:N"), abstract name first as Xlib
// tries it; none for remote and unusual names, which are left to Xlib.
std::optional<int> localDisplayNumber(const std::string& displayName) {
  const char* env = std::getenv("DISPLAY");
  std::string name = !displayName.empty() ? displayName : env != nullptr ? env : "";
  // Keeps the colon: "unix:1" becomes ":1".
  if (name.starts_with("unix:")) name.erase(0, 4);
  if (!name.starts_with(":")) return std::nullopt;
  const size_t dot = name.find('.');
  // ":10.2" has its dot at index 3, so two characters from index 1 give "10".
  const std::string number = name.substr(1, dot == std::string::npos ? std::string::npos : dot - 1);
  // Six digits at most keep std::stoi within range.
  if (number.empty() || number.size() > 6 ||
      number.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::stoi(number);
}

int connectedSocket(const std::string& path, bool abstract,
                    std::chrono::steady_clock::time_point deadline) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const size_t offset = abstract ? 1 : 0;
  if (path.size() + offset >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  // An abstract name starts with a zero byte and a file path ends with one, both left by the
  // zeroed address; a path of 17 characters counts as 18 either way.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                             path.size() + (abstract ? 0 : 1));
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) return fd;
  if (errno == EAGAIN || errno == EINPROGRESS) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd writable{fd, POLLOUT, 0};
    int error = 0;
    socklen_t errorLength = sizeof error;
    // A deadline already past leaves a negative remainder, which poll would take as no limit; 0
    // makes it return at once.
    if (poll(&writable, 1, std::max<int>(0, int(left.count()))) == 1 &&
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &errorLength) == 0 && error == 0) {
      return fd;
    }
  }
  close(fd);
  return -1;
}

}  // namespace

// Xlib waits without limit for the server's answer to a new connection, so a hung server
// would block the caller for ever. A bare connection prefix is answered at once (even with a
// refusal) by a server that works.
bool localServerIsSilent(const std::string& displayName, std::chrono::milliseconds timeout) {
  const auto number = localDisplayNumber(displayName);
  if (!number) return false;
  // One deadline covers both connection attempts and the wait for the answer.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(*number);
  int fd = connectedSocket(path, true, deadline);
  if (fd < 0) fd = connectedSocket(path, false, deadline);
  if (fd < 0) return false;  // nobody listens: Xlib fails at once
  // Little-endian, protocol 11.0, no authorization.
  const unsigned char prefix[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  bool answered = false;
  if (send(fd, prefix, sizeof prefix, MSG_NOSIGNAL) == ssize_t(sizeof prefix)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd readable{fd, POLLIN, 0};
    // poll also reports a hang-up, so a server that just closes the connection counts as
    // answering.
    answered = poll(&readable, 1, std::max<int>(0, int(left.count()))) == 1;
  } else {
    answered = true;  // a broken socket is for Xlib to report
  }
  close(fd);
  return !answered;
}

// Xlib's default protocol error handler ends the process; ours counts the error for the
// trap of the thread that reads it and otherwise ignores it.
int handleXError(Display*, XErrorEvent*) {
  if (currentTrap != nullptr) ++currentTrap->errors_;
  return 0;
}

std::unique_ptr<XConnection> XConnection::open(const std::string& displayName,
                                               std::chrono::milliseconds answerTimeout,
                                               bool* silent) {
  installHandlersOnce();
  if (silent != nullptr) *silent = false;
  // Only a silent server sets the flag; other failures leave it false, so the caller can tell them
  // apart.
  if (localServerIsSilent(displayName, answerTimeout)) {
    if (silent != nullptr) *silent = true;
    return nullptr;
  }
  Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
  if (display == nullptr) return nullptr;
  return std::unique_ptr<XConnection>(new XConnection(display));
}

XConnection::XConnection(Display* display) : display_(display), root_(DefaultRootWindow(display)) {
  // Xlib keeps this pointer, so the object must stay at its address.
  XSetIOErrorExitHandler(display_, &XConnection::onIOErrorExit, this);
}

XConnection::~XConnection() {
  XCloseDisplay(display_);
}

// Runs on whichever thread meets the loss, hence the atomic flag.
void XConnection::onIOErrorExit(Display*, void* self) {
  static_cast<XConnection*>(self)->lost_.store(true);
}

Atom XConnection::atom(const char* name) {
  // A cached name saves a round trip to the server. The map has no lock, so threads sharing a
  // connection must take turns here.
  auto found = atoms_.find(name);
  if (found != atoms_.end()) return found->second;
  const Atom atom = XInternAtom(display_, name, False);
  atoms_.emplace(name, atom);
  return atom;
}

std::string displayNameForMessages(const std::string& displayName) {
  if (!displayName.empty()) return displayName;
  const char* env = std::getenv("DISPLAY");
  return env != nullptr && *env != '\0' ? env : "(DISPLAY is not set)";
}

XErrorTrap::XErrorTrap(Display* display) : display_(display), outer_(currentTrap) {
  currentTrap = this;
}

XErrorTrap::~XErrorTrap() {
  // Errors arrive later than their requests; syncing before the outer trap is restored counts them
  // here and not there.
  XSync(display_, False);
  currentTrap = outer_;
}

bool XErrorTrap::failedSinceLastCheck() {
  XSync(display_, False);
  const bool failed = errors_ > 0;
  errors_ = 0;
  return failed;
}

XDeadlines::XDeadlines() : thread_([this] { run(); }) {}

XDeadlines::~XDeadlines() {
  {
    // Set under the lock so that run() cannot miss the wake-up between testing the flag and
    // starting to wait.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

// The guard disarms on destruction, so it must not outlive this object, and fd must stay open
// while it is armed.
std::unique_ptr<XDeadlines::Armed> XDeadlines::arm(int fd, std::chrono::milliseconds timeout) {
  uint64_t token = 0;
  {
    std::lock_guard lock(mutex_);
    token = nextToken_++;
    armed_[token] = Entry{fd, std::chrono::steady_clock::now() + timeout};
  }
  // The new deadline may come before the one run() is waiting for.
  changed_.notify_all();
  return std::make_unique<Armed>(*this, token);
}

void XDeadlines::disarm(uint64_t token) {
  std::lock_guard lock(mutex_);
  armed_.erase(token);
}

void XDeadlines::run() {
  pthread_setname_np(pthread_self(), "quillory-xwatch");
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    const auto now = std::chrono::steady_clock::now();
    // The hour is only a ceiling: with 500 ms and 2000 ms just armed, the wait is 500 ms.
    auto next = now + std::chrono::hours(1);
    for (auto it = armed_.begin(); it != armed_.end();) {
      // shutdown leaves the descriptor open, so its owner still has to close it.
      if (it->second.deadline <= now) {
        // The blocked read then fails and Xlib reports the connection lost.
        ::shutdown(it->second.fd, SHUT_RDWR);
        it = armed_.erase(it);
      } else {
        next = std::min(next, it->second.deadline);
        ++it;
      }
    }
    changed_.wait_until(lock, next);
  }
}

std::optional<std::vector<unsigned long>> cardinalProperty(XConnection& connection, ::Window window,
                                                           Atom property, Atom type) {
  Atom actualType = None;
  int actualFormat = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  const int status =
      XGetWindowProperty(connection.display(), window, property, 0, 65536, False, type, &actualType,
                         &actualFormat, &count, &remaining, &data);
  std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
  // A missing property or one of another type gives none; the right type with zero items gives an
  // empty vector.
  if (status != Success || actualType != type || actualFormat != 32 || data == nullptr) {
    return std::nullopt;
  }
  const auto* items = reinterpret_cast<const unsigned long*>(data);
  return std::vector<unsigned long>(items, items + count);
}

std::optional<std::string> textProperty(XConnection& connection, ::Window window, Atom property) {
  XTextProperty text{};
  if (XGetTextProperty(connection.display(), window, &text, property) == 0) return std::nullopt;
  std::unique_ptr<unsigned char, int (*)(void*)> owned(text.value, XFree);
  if (text.value == nullptr) return std::nullopt;
  if (text.encoding == connection.atom("UTF8_STRING") && text.format == 8) {
    return std::string(reinterpret_cast<const char*>(text.value), text.nitems);
  }
  char** list = nullptr;
  int count = 0;
  // Only negative results are errors; a positive one counts characters that could not be
  // converted, and the text is still used.
  if (Xutf8TextPropertyToTextList(connection.display(), &text, &list, &count) < Success ||
      list == nullptr) {
    return std::nullopt;
  }
  // Copied before the list is freed; of several strings just the first is kept.
  std::string result = count > 0 && list[0] != nullptr ? list[0] : "";
  XFreeStringList(list);
  return result;
}

}  // namespace quillory::x11
