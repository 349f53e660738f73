#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "capture/push_to_talk/input_monitoring.h"

namespace quillory::testing {

// Keyboard listening that the test allows or refuses, with taps that deliver when told.
class FakeInputMonitoring : public InputMonitoring {
 public:
  bool allowed = true;
  int liveTaps = 0;
  int tapsMade = 0;
  int requests = 0;
  // What the access check answers; by default granted or denied as `allowed` says.
  std::optional<Access> listenAccess;
  std::function<void(const PushToTalkEvent&)> deliver;

  class Tap : public KeyEventTap {
   public:
    explicit Tap(FakeInputMonitoring& owner) : owner_(owner) { ++owner_.liveTaps; }
    ~Tap() override { --owner_.liveTaps; }

   private:
    FakeInputMonitoring& owner_;
  };

  std::unique_ptr<KeyEventTap> createTap(
      std::function<void(const PushToTalkEvent&)> onEvent) override {
    if (!allowed) return nullptr;
    ++tapsMade;
    deliver = std::move(onEvent);
    return std::make_unique<Tap>(*this);
  }
  Access checkListenAccess() override {
    if (listenAccess) return *listenAccess;
    return allowed ? Access::granted : Access::denied;
  }
  bool preflightListenEventAccess() override { return allowed; }
  bool requestHidListenAccess() override {
    ++requests;
    return allowed;
  }
  bool requestListenEventAccess() override { return allowed; }
  bool probeTap() override { return allowed; }
  std::string signingIdentity() override { return "unsigned binary=/opt/quillory"; }
};

}  // namespace quillory::testing
