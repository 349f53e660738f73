/*
 * Maps the owner of the shared recognizer to a release or start action: an owner other than tavro
 * takes the me branch, and an absent owner gives none on release but idle on start.
 */
#include "core/control/shared_recognizer_step.h"

namespace quillory::SharedRecognizerStep {

SharedRecognizerAction release(std::optional<Speaker> owner) {
  if (!owner) return SharedRecognizerAction::none;
  return *owner == Speaker::tavro ? SharedRecognizerAction::releaseTavro
                                  : SharedRecognizerAction::releaseMe;
}

SharedRecognizerAction start(std::optional<Speaker> owner) {
  if (!owner) return SharedRecognizerAction::idle;
  return *owner == Speaker::tavro ? SharedRecognizerAction::startTavro
                                  : SharedRecognizerAction::startMe;
}

}  // namespace quillory::SharedRecognizerStep
