/*
 * Records how the guide ended: finish() marks it finished through the session operations, while
 * windowGone() also covers a guide closed early.
 */
#include "ui/setup_guide/setup_guide.h"

#include "session/session_operations.h"
#include "session/session_state.h"

namespace quillory::SetupGuide {

void finish(SessionState& state, SessionOperations& operations) {
  operations.stopKeyRecording();
  operations.markSetupGuideFinished();
  state.setSetupGuidePresented(false);
  state.setSetupClosedThisLaunch(true);
}

void windowGone(SessionState& state, const SessionOperations& operations) {
  state.setSetupGuidePresented(false);
  // finish() sets this flag itself, so only an unfinished guide needs it here.
  if (!operations.didFinishSetupGuide()) state.setSetupClosedThisLaunch(true);
}

}  // namespace quillory::SetupGuide
