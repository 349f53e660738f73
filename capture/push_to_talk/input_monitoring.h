#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/control/push_to_talk_key.h"

namespace quillory {

// A listen-only watch of the whole keyboard: it never alters or swallows key events.
// Destroying it stops the watch; no event is delivered once the destructor has returned.
class KeyEventTap {
 public:
  virtual ~KeyEventTap() = default;
};

// The platform's keyboard-listening access (the other platform's "Input Monitoring"
// permission) and its event taps. Every operation may be called from any thread.
class InputMonitoring {
 public:
  enum class Access { granted, denied, unknown, other };

  virtual ~InputMonitoring() = default;

  // A tap delivering key-down, key-up and flags-changed events to onEvent on a thread of its
  // own; none when the system does not let this process listen.
  virtual std::unique_ptr<KeyEventTap> createTap(
      std::function<void(const PushToTalkEvent&)> onEvent) = 0;
  // The HID access check for listening.
  virtual Access checkListenAccess() = 0;
  // The listen-event preflight.
  virtual bool preflightListenEventAccess() = 0;
  // The two access requests; either may show the system's prompt.
  virtual bool requestHidListenAccess() = 0;
  virtual bool requestListenEventAccess() = 0;
  // Whether a flags-changed-only tap can be made; it is dropped at once, never enabled.
  virtual bool probeTap() = 0;
  // The running binary's code-signing identity, as one diagnostic fragment.
  virtual std::string signingIdentity() = 0;
};

}  // namespace quillory
