#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace quillory {

// How many sample frames a stored value holds. Specialize it for the stored type (the
// transcriber does for its audio buffers) to append values without passing a count.
template <typename T>
struct PrerollFrameCount;

// The most recent audio of one stream, capped in sample frames, and which of it has already
// reached a recognition request. Values are stored as given (move a shared buffer handle in,
// and the samples are never copied here); what `unfedItems` and `tail` return are copies of
// the items, that is of the handles.
template <typename T, typename FrameCount = PrerollFrameCount<T>>
class PrerollBuffer {
 public:
  struct Item {
    uint64_t id = 0;  // from 1, one per append for the whole life of the buffer
    int64_t frames = 0;
    T value;
    bool operator==(const Item&) const = default;
  };

  explicit PrerollBuffer(int64_t capacityFrames) : capacityFrames_(capacityFrames) {}

  int64_t capacityFrames() const { return capacityFrames_; }
  // Takes effect at the next `trim()` or append.
  void setCapacityFrames(int64_t frames) { capacityFrames_ = frames; }

  uint64_t lastFedID() const { return lastFedID_; }
  uint64_t nextID() const { return nextID_; }
  int64_t frames() const { return frames_; }
  // Oldest first; valid until the buffer next changes.
  std::span<const Item> items() const { return std::span<const Item>(items_).subspan(head_); }

  // Returns the new item's id, also when the item was too large to keep.
  uint64_t append(T value, int64_t frames) {
    const uint64_t id = nextID_++;
    const int64_t count = std::max<int64_t>(0, frames);
    items_.push_back(Item{id, count, std::move(value)});
    frames_ += count;
    trim();
    return id;
  }
  uint64_t append(T value) {
    const int64_t frames = FrameCount{}(value);
    return append(std::move(value), frames);
  }

  void trim() {
    const int64_t cap = std::max<int64_t>(0, capacityFrames_);
    while (frames_ > cap && head_ < items_.size()) {
      frames_ -= items_[head_].frames;
      // Drop the handle now, so a trimmed buffer's samples are freed at once.
      items_[head_] = Item{};
      ++head_;
    }
    if (frames_ < 0) frames_ = 0;
    compact();
  }

  void markFed(uint64_t id) { lastFedID_ = std::max(lastFedID_, id); }

  std::vector<Item> unfedItems() const {
    std::vector<Item> result;
    for (const Item& item : items()) {
      if (item.id > lastFedID_) result.push_back(item);
    }
    return result;
  }

  // The newest items that together hold at least `frames` frames (fewer when the buffer holds
  // less), oldest first; already-fed items included.
  std::vector<Item> tail(int64_t frames) const {
    std::vector<Item> result;
    if (frames <= 0) return result;
    const std::span<const Item> kept = items();
    int64_t sum = 0;
    size_t first = kept.size();
    while (first > 0 && sum < frames) {
      --first;
      sum += kept[first].frames;
    }
    result.assign(kept.begin() + static_cast<std::ptrdiff_t>(first), kept.end());
    return result;
  }

  std::vector<T> drainUnfed() {
    std::vector<T> values;
    uint64_t newest = 0;
    for (const Item& item : items()) {
      if (item.id > lastFedID_) {
        values.push_back(item.value);
        newest = item.id;
      }
    }
    if (!values.empty()) lastFedID_ = newest;
    return values;
  }

  // Keeps the storage for reuse and the id sequence going.
  void clear() {
    items_.clear();
    head_ = 0;
    frames_ = 0;
    lastFedID_ = 0;
  }

 private:
  // Trimming only moves `head_`; the dropped slots are reclaimed once they are at least half
  // of the storage, so removing the oldest item stays cheap.
  void compact() {
    if (head_ == items_.size()) {
      items_.clear();
      head_ = 0;
    } else if (head_ > 0 && head_ * 2 >= items_.size()) {
      items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
  }

  int64_t capacityFrames_ = 0;
  uint64_t lastFedID_ = 0;
  std::vector<Item> items_;
  size_t head_ = 0;  // index of the oldest kept item in items_
  int64_t frames_ = 0;
  uint64_t nextID_ = 1;
};

}  // namespace quillory
