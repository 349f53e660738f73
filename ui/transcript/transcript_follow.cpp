/*
 * Decides, from the auto-scroll setting and the reader's place, whether an update draws, scrolls
 * or does both. update() records only the setting; stick_ changes when performed() or
 * readerScrolled() reports what happened.
 */
#include "ui/transcript/transcript_follow.h"

namespace quillory {

TranscriptFollow::Action TranscriptFollow::update(bool autoScroll, bool contentChanged,
                                                  const std::function<double()>& gapToEnd) {
  const bool justTurnedOn = autoScroll && !following_;
  following_ = autoScroll;
  if (!autoScroll) return contentChanged ? Action::renderKeepPlace : Action::none;
  // Turning the setting on goes to the end wherever the reader is, even with unchanged text.
  if (justTurnedOn) return contentChanged ? Action::renderToEnd : Action::scrollToEnd;
  if (!contentChanged) return Action::none;
  if (stick_) return Action::renderToEnd;
  // A gap of 47 follows to the end; a gap of 48 keeps the place.
  return gapToEnd() < stickGap ? Action::renderToEnd : Action::renderKeepPlace;
}

void TranscriptFollow::performed(Action action) {
  switch (action) {
    case Action::none: return;
    case Action::scrollToEnd:
    case Action::renderToEnd: stick_ = true; return;
    case Action::renderKeepPlace: stick_ = false; return;
  }
}

void TranscriptFollow::readerScrolled(double gapToEnd) { stick_ = gapToEnd < stickGap; }

}  // namespace quillory
