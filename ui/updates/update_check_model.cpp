#include "ui/updates/update_check_model.h"

#include "ui/updates/updater.h"

namespace quillory {

UpdateCheckModel::UpdateCheckModel(Updater& updater, Scheduler& main)
    : updater_(updater),
      canCheck_(updater.canCheckForUpdates()),
      self_(std::make_shared<UpdateCheckModel*>(this)) {
  std::weak_ptr<UpdateCheckModel*> weak = self_;
  Updater* source = &updater_;
  Scheduler* scheduler = &main;
  updater_.onCanCheckChanged = [weak, source, scheduler] {
    if (weak.expired()) return;
    const bool state = source->canCheckForUpdates();
    scheduler->post([weak, state] {
      auto self = weak.lock();
      if (!self) return;
      UpdateCheckModel& model = **self;
      if (model.canCheck_ == state) return;
      model.canCheck_ = state;
      if (model.onChange) model.onChange(state);
    });
  };
}

// The notice stays with the updater, which may call it from another thread at any moment;
// once the model is gone it does nothing.
UpdateCheckModel::~UpdateCheckModel() = default;

}  // namespace quillory
