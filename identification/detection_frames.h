#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace quillory {

// The result of one look into a DetectionFrames store.
namespace FramePolls {

template <class Picture>
struct Frame {
  Picture frame;
  bool operator==(const Frame&) const = default;
};
struct Running {
  bool operator==(const Running&) const = default;
};
struct Empty {
  bool operator==(const Empty&) const = default;
};
struct Idle {
  bool operator==(const Idle&) const = default;
};

}  // namespace FramePolls

template <class Picture>
using FramePoll = std::variant<FramePolls::Frame<Picture>, FramePolls::Running,
                               FramePolls::Empty, FramePolls::Idle>;

// The hand-over of a window picture from a capture task to the detection tick. At most one
// capture runs at a time; each picture is handed over once; a capture begun before the last
// reset (an earlier session) finds its generation stale and is dropped. Every operation holds
// the lock for its whole body, and none waits. `Picture` is the tavro window frame type.
template <class Picture>
class DetectionFrames {
 public:
  // A capture finished: its picture, or none when it found none.
  struct Ready {
    std::optional<Picture> frame;
    bool operator==(const Ready&) const = default;
  };
  // No capture running and nothing waiting.
  struct Idle {
    bool operator==(const Idle&) const = default;
  };
  // A capture is under way.
  struct Running {
    bool operator==(const Running&) const = default;
  };
  using State = std::variant<Ready, Idle, Running>;

  struct Begin {
    int64_t generation = 0;  // 0 when busy
    bool busy = false;
    bool operator==(const Begin&) const = default;
  };

  // Marks a capture as under way when nothing is running or waiting.
  Begin beginIfIdle() {
    std::lock_guard lock(mutex_);
    if (!std::holds_alternative<Idle>(state_)) return {0, true};
    state_ = Running{};
    return {generation_, false};
  }

  // A capture of `generation` finished. Dropped unless it is the capture under way.
  void deliver(std::optional<Picture> frame, int64_t generation) {
    std::lock_guard lock(mutex_);
    if (generation != generation_ || !std::holds_alternative<Running>(state_)) return;
    state_ = Ready{std::move(frame)};
  }

  // Takes a finished capture's result, leaving the store idle.
  FramePoll<Picture> poll() {
    std::lock_guard lock(mutex_);
    if (std::holds_alternative<Idle>(state_)) return FramePolls::Idle{};
    if (std::holds_alternative<Running>(state_)) return FramePolls::Running{};
    std::optional<Picture> frame = std::move(std::get<Ready>(state_).frame);
    state_ = Idle{};
    if (frame) return FramePolls::Frame<Picture>{std::move(*frame)};
    return FramePolls::Empty{};
  }

  // A new epoch (session start or stop): whatever waits is dropped, a capture under way
  // becomes stale.
  void reset() {
    std::lock_guard lock(mutex_);
    ++generation_;
    state_ = Idle{};
  }

  int64_t generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
  }
  State state() const {
    std::lock_guard lock(mutex_);
    return state_;
  }

 private:
  mutable std::mutex mutex_;
  int64_t generation_ = 0;
  State state_ = Idle{};
};

}  // namespace quillory
