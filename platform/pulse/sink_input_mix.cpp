/*
 * Keeps one queue of samples per input id and mixes from the fronts, so the oldest waiting frame
 * of each input lands in the same output frame. add() appends to a queue, take() and flush()
 * decide how many frames go out, and sumOf() adds them up and removes them. Nothing here locks, so
 * calls from several threads must be serialised by the caller.
 */
#include "platform/pulse/sink_input_mix.h"

#include <algorithm>
#include <limits>

namespace quillory::pulse {

SinkInputMix::SinkInputMix(uint32_t channels, size_t maxLagFrames)
    : channels_(channels), maxLagFrames_(maxLagFrames) {}

void SinkInputMix::add(uint32_t input, const float* samples, size_t frames) {
  // The first audio creates the entry, so an input that has delivered nothing yet holds nobody
  // back.
  auto& pending = inputs_[input].pending;
  pending.insert(pending.end(), samples, samples + frames * channels_);
}

void SinkInputMix::remove(uint32_t input) {
  auto found = inputs_.find(input);
  if (found == inputs_.end()) return;
  if (found->second.pending.empty()) {
    inputs_.erase(found);
  } else {
    // The entry stays until sumOf() has drained it, so its last frames are still mixed.
    found->second.gone = true;
  }
}

bool SinkInputMix::holdsFrames() const {
  for (const auto& [id, input] : inputs_) {
    if (input.pending.size() >= channels_) return true;
  }
  return false;
}

void SinkInputMix::clear() {
  inputs_.clear();
}

std::vector<float> SinkInputMix::take(size_t atLeast) {
  size_t longest = 0;
  size_t shortestLive = std::numeric_limits<size_t>::max();
  bool goneWithFrames = false;
  for (const auto& [id, input] : inputs_) {
    const size_t frames = input.pending.size() / channels_;
    longest = std::max(longest, frames);
    if (!input.gone) shortestLive = std::min(shortestLive, frames);
    if (input.gone && frames > 0) goneWithFrames = true;
  }
  size_t ready = shortestLive == std::numeric_limits<size_t>::max() ? longest : shortestLive;
  // With a lag limit of 100 and live queues of 480 and 300 frames, 480 exceeds 400, so all 480 go
  // out and the shorter input is silent for the last 180.
  if (longest > ready + maxLagFrames_) ready = longest;
  if (ready == 0 || (ready < atLeast && !goneWithFrames)) return {};
  return sumOf(ready);
}

std::vector<float> SinkInputMix::flush() {
  size_t longest = 0;
  for (const auto& [id, input] : inputs_) {
    longest = std::max(longest, input.pending.size() / channels_);
  }
  if (longest == 0) return {};
  return sumOf(longest);
}

std::vector<float> SinkInputMix::sumOf(size_t frames) {
  std::vector<float> mixed(frames * channels_, 0.0f);
  for (auto it = inputs_.begin(); it != inputs_.end();) {
    auto& pending = it->second.pending;
    const size_t used = std::min(pending.size(), mixed.size());
    for (size_t i = 0; i < used; ++i) mixed[i] += pending[i];
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
    if (it->second.gone && pending.empty()) {
      it = inputs_.erase(it);
    } else {
      ++it;
    }
  }
  // Clipped after the whole sum: 0.8 + 0.7 - 0.9 gives 0.6, where clipping along the way would
  // give 0.1.
  for (float& sample : mixed) sample = std::clamp(sample, -1.0f, 1.0f);
  return mixed;
}

}  // namespace quillory::pulse
