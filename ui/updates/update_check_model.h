#pragma once

#include <functional>
#include <memory>

#include "runtime/scheduler.h"

namespace quillory {

class Updater;

// Whether "Check for Updates…" is enabled: the updater's can-check state, taken at creation and
// then followed; notices may come on any thread, the state changes on the main thread only.
class UpdateCheckModel {
 public:
  UpdateCheckModel(Updater& updater, Scheduler& main);
  ~UpdateCheckModel();
  UpdateCheckModel(const UpdateCheckModel&) = delete;
  UpdateCheckModel& operator=(const UpdateCheckModel&) = delete;

  bool canCheck() const { return canCheck_; }
  // Main thread, after each change of canCheck.
  std::function<void(bool)> onChange;

 private:
  Updater& updater_;
  bool canCheck_ = false;
  std::shared_ptr<UpdateCheckModel*> self_;
};

}  // namespace quillory
