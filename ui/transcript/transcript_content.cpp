/*
 * Works out the smallest tail of the transcript that must be redrawn, by comparing new lines with
 * a record of what was last shown. compare() only reads that record; accept() updates it and must
 * get the same lines and look that the change was computed from. Colours are compared as hex text,
 * so differences that the text does not show cause no redraw.
 */
#include "ui/transcript/transcript_content.h"

#include <algorithm>

#include "core/appearance/caption_line_style.h"

namespace quillory {

namespace TranscriptRender {

const CaptionColor& timeGrey() {
  static const CaptionColor grey(168.0 / 255, 179.0 / 255, 192.0 / 255, 1);
  return grey;
}

std::vector<TextRun> runs(const ShownLine& line) {
  std::vector<TextRun> result;
  result.reserve(3);
  if (!line.time.empty()) {
    result.push_back({TextRun::Role::time, line.time + "  ", false, timeGrey()});
  }
  result.push_back({TextRun::Role::speaker, line.speaker + "  ", true, line.color});
  result.push_back({TextRun::Role::body, line.body, false, line.color});
  return result;
}

}  // namespace TranscriptRender

CaptionColor TranscriptContent::lineColor(const DisplayLine& line, const TranscriptLook& look) {
  return CaptionLineStyle::color(line.stream, line.stamp, look.profiles, look.tavroColor,
                                 look.userColor);
}

bool TranscriptContent::sameAsShown(const DisplayLine& line, const Shown& shown,
                                    bool sameColorInputs, const TranscriptLook& look) const {
  // Short cut for the usual case: an equal line with equal colour inputs has the same colour, so
  // it need not be worked out again.
  if (sameColorInputs && line == shown.line) return true;
  const DisplayLine& was = shown.line;
  // Only these fields count. A stamp that differs in something other than its profile id leaves
  // the line as drawn, provided the colour comes out the same.
  return line.isPartial == was.isPartial && line.time == was.time &&
         line.speaker == was.speaker && line.body == was.body && line.stream == was.stream &&
         line.stamp.profileID == was.stamp.profileID &&
         lineColor(line, look).hexString() == shown.colorHex;
}

TranscriptContent::Change TranscriptContent::compare(const std::vector<DisplayLine>& lines,
                                                     const TranscriptLook& look) const {
  Change change;
  const bool sameFrame = rendered_ && look.fontSize == fontSize_ &&
                         look.background.hexString() == backgroundHex_;
  const bool sameColorInputs = look.profiles == profiles_ && look.tavroColor == tavroColor_ &&
                               look.userColor == userColor_;
  // The placeholder is one run of its own, so showing it or leaving it redraws everything.
  const bool placeholderFlips = (lines.empty() != shown_.empty());
  change.whole = !sameFrame || placeholderFlips;

  std::size_t first = 0;
  if (!change.whole) {
    const std::size_t common = std::min(lines.size(), shown_.size());
    while (first < common && sameAsShown(lines[first], shown_[first], sameColorInputs, look)) {
      ++first;
    }
    if (first == lines.size() && first == shown_.size()) {
      change.unchanged = true;
      change.firstChanged = first;
      return change;
    }
  }
  change.firstChanged = first;
  change.tail.reserve(lines.size() - first);
  for (std::size_t i = first; i < lines.size(); ++i) {
    const DisplayLine& line = lines[i];
    change.tail.push_back({line.time, line.speaker, line.body, lineColor(line, look)});
  }
  return change;
}

void TranscriptContent::accept(const Change& change, const std::vector<DisplayLine>& lines,
                               const TranscriptLook& look) {
  rendered_ = true;
  fontSize_ = look.fontSize;
  backgroundHex_ = look.background.hexString();
  // The profiles are copied only when they differ, which spares copying the vector on each update.
  if (profiles_ != look.profiles) profiles_ = look.profiles;
  tavroColor_ = look.tavroColor;
  userColor_ = look.userColor;
  // The look is recorded above even when nothing visible changed, so the next compare() can take
  // its short cut again.
  if (change.unchanged) return;
  // The minimum makes this only ever shrink the record, to the lines that stay as drawn.
  shown_.resize(std::min(change.firstChanged, shown_.size()));
  for (std::size_t i = change.firstChanged; i < lines.size(); ++i) {
    shown_.push_back({lines[i], change.tail[i - change.firstChanged].color.hexString()});
  }
}

}  // namespace quillory
