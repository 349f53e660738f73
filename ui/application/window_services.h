#pragma once

namespace quillory {

class Clock;
class KeyValueStore;
class Scheduler;
class SessionOperations;
class SessionState;

// What every window works with: the session model's state and operations, the settings, and
// the main thread's scheduler and clock.
struct WindowServices {
  SessionState& state;
  SessionOperations& operations;
  KeyValueStore& defaults;
  Scheduler& main;
  const Clock& clock;
};

}  // namespace quillory
