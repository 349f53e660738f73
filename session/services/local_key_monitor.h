#pragma once

#include <functional>
#include <memory>

#include "core/control/push_to_talk_key.h"

namespace quillory {

// Watches the key presses and modifier changes that reach this application's own windows,
// while a push-to-talk key is being recorded. Called on the main thread.
class LocalKeyMonitor {
 public:
  // Removing it (destroying it) ends the watch; no event reaches the handler afterwards.
  class Installation {
   public:
    virtual ~Installation() = default;
  };

  virtual ~LocalKeyMonitor() = default;

  // The handler runs on the main thread for every key down and flags change; it returns true
  // to consume the event, so that no window sees it.
  virtual std::unique_ptr<Installation> install(
      std::function<bool(const PushToTalkEvent&)> handler) = 0;
};

}  // namespace quillory
