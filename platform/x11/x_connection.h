#pragma once

// Shared plumbing of the X11 layer: a connection of our own whose loss never ends the process,
// a trap for protocol errors (windows vanish between requests), and a deadline that bounds any
// blocking call. Only platform/x11 includes this header.

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace quillory::x11 {

class XConnection {
 public:
  // None when the display cannot be opened (DISPLAY unset, server unreachable) or when a
  // local server does not answer a connection within the timeout (it hangs, or another
  // client grabs it); then *silent, when given, is set.
  static std::unique_ptr<XConnection> open(
      const std::string& displayName = "",
      std::chrono::milliseconds answerTimeout = std::chrono::milliseconds(2000),
      bool* silent = nullptr);
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  Display* display() const { return display_; }
  ::Window root() const { return root_; }
  int fd() const { return ConnectionNumber(display_); }
  // The server went away or the connection was broken by a deadline; every later request
  // fails at once, so the owner drops the connection and opens a new one when it needs one.
  bool lost() const { return lost_.load(); }
  // Cached atoms.
  Atom atom(const char* name);

 private:
  explicit XConnection(Display* display);
  static void onIOErrorExit(Display* display, void* self);

  Display* display_;
  ::Window root_;
  std::atomic<bool> lost_{false};
  std::unordered_map<std::string, Atom> atoms_;
};

// Whether a local display's server takes a connection but does not answer it in time.
bool localServerIsSilent(const std::string& displayName, std::chrono::milliseconds timeout);

// The displays's name as given, or DISPLAY, for messages.
std::string displayNameForMessages(const std::string& displayName);

int handleXError(Display* display, XErrorEvent* event);

// Counts X protocol errors raised on this thread while it lives; traps nest.
class XErrorTrap {
 public:
  explicit XErrorTrap(Display* display);
  ~XErrorTrap();
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;

  // Waits for the server's answers, then tells whether any request failed since the last
  // call (or since the trap was made), and starts counting afresh.
  bool failedSinceLastCheck();

 private:
  friend int handleXError(Display*, XErrorEvent*);
  Display* display_;
  XErrorTrap* outer_;
  int errors_ = 0;
};

// Shuts a connection's socket down when a call takes longer than its deadline, so a hung
// server turns the call into a lost connection instead of blocking its caller for ever.
class XDeadlines {
 public:
  XDeadlines();
  ~XDeadlines();

  class Armed {
   public:
    Armed(XDeadlines& owner, uint64_t token) : owner_(owner), token_(token) {}
    ~Armed() { owner_.disarm(token_); }
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;

   private:
    XDeadlines& owner_;
    uint64_t token_;
  };
  std::unique_ptr<Armed> arm(int fd, std::chrono::milliseconds timeout);

 private:
  void disarm(uint64_t token);
  void run();

  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  uint64_t nextToken_ = 1;
  struct Entry {
    int fd;
    std::chrono::steady_clock::time_point deadline;
  };
  std::unordered_map<uint64_t, Entry> armed_;
  std::thread thread_;
};

// A window property as 32-bit items (X hands them over as longs), or none.
std::optional<std::vector<unsigned long>> cardinalProperty(XConnection& connection, ::Window window,
                                                           Atom property, Atom type);
// A text property in UTF-8 (UTF8_STRING, or a legacy text decoded by Xlib), or none.
std::optional<std::string> textProperty(XConnection& connection, ::Window window, Atom property);

}  // namespace quillory::x11
