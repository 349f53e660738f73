#pragma once

#include <QTextEdit>
#include <vector>

#include "core/caption/display_line.h"
#include "ui/transcript/transcript_content.h"
#include "ui/transcript/transcript_follow.h"

class QTextCursor;

namespace quillory {

// The caption display of the main window: the shown lines as read-only, selectable styled
// text that follows its end while the reader is there. Each line is one paragraph; an update
// redraws only the lines from the first that changed, so its cost does not grow with the
// session. Main thread only.
class TranscriptView : public QTextEdit {
  Q_OBJECT

 public:
  // `autoScroll` is the auto-scroll setting when the view is made.
  explicit TranscriptView(bool autoScroll = true, QWidget* parent = nullptr);

  // New values from the window. Redraws only when what a reader could see has changed.
  void apply(const std::vector<DisplayLine>& lines, const TranscriptLook& look, bool autoScroll,
             bool showsBorder);

  const TranscriptFollow& follow() const { return follow_; }
  // Distance from the bottom of the shown part to the end of the text, in pixels.
  double gapToEnd() const;

 private:
  void render(const TranscriptContent::Change& change, const TranscriptLook& look);
  void insertLine(QTextCursor& cursor, const TranscriptRender::ShownLine& line, double fontSize);
  void scrollToEnd();
  void layOutToEnd();
  void readerMoved();
  void rangeMoved();

  TranscriptContent content_;
  TranscriptFollow follow_;
  // Set while the view itself redraws or scrolls, so that is not taken for the reader.
  bool adjusting_ = false;
};

}  // namespace quillory
