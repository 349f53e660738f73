#pragma once

#include <functional>

namespace quillory {

// Whether the transcript keeps to its end. New lines scroll into view while the reader is at
// (or within 48 px of) the end, and leave the reader's place alone once they have scrolled
// back; turning auto-scroll on jumps to the end once. Performs nothing itself: it answers what
// the view should do, and is told where the reader is.
class TranscriptFollow {
 public:
  // A reader this close to the end (strictly less) still follows.
  static constexpr double stickGap = 48;

  // `autoScroll` is the setting when the view is made.
  explicit TranscriptFollow(bool autoScroll = true) : following_(autoScroll) {}

  enum class Action {
    none,              // leave text and place alone
    scrollToEnd,       // same text, move to the end
    renderToEnd,       // draw the new text, then move to the end
    renderKeepPlace,   // draw the new text where the reader is
  };

  // One update of the view's values. `gapToEnd` measures the distance from the bottom of what
  // is shown to the end of the text as it is now (before drawing); it is asked only when the
  // decision needs it.
  Action update(bool autoScroll, bool contentChanged, const std::function<double()>& gapToEnd);
  // The view carried out `action`.
  void performed(Action action);
  // The reader moved the view (not the view itself): `gapToEnd` as it is now.
  void readerScrolled(double gapToEnd);

  bool stick() const { return stick_; }
  bool following() const { return following_; }

 private:
  bool stick_ = true;
  // The auto-scroll setting seen at the last update.
  bool following_;
};

}  // namespace quillory
