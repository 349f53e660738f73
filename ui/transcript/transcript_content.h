#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/appearance/caption_color.h"
#include "core/appearance/tavro_profile.h"
#include "core/caption/display_line.h"

namespace quillory {

// What the transcript shows, as styled text runs, and which part of it an update changes.
namespace TranscriptRender {

inline constexpr const char* placeholder =
    "Captions show up here. Tavro is the chosen app. Me is your microphone. A line without a "
    "time is still being recognized and is replaced in place.";
// Line times and the placeholder.
const CaptionColor& timeGrey();
// Space after every line, and the text's inset from the view's edges.
inline constexpr double paragraphSpacing = 6;
inline constexpr double insetWidth = 10;
inline constexpr double insetHeight = 8;

// One run of text in one style. Runs that end a line carry no line feed: each line is one
// paragraph of its own.
struct TextRun {
  enum class Role { time, speaker, body };
  Role role = Role::body;
  std::string text;
  bool bold = false;
  CaptionColor color;

  bool operator==(const TextRun&) const = default;
};

// One shown line as the reader sees it: "time  " (when final), "speaker  " in bold, the body,
// all in the line's colour but the time.
struct ShownLine {
  std::string time;
  std::string speaker;
  std::string body;
  CaptionColor color;

  bool operator==(const ShownLine&) const = default;
};

std::vector<TextRun> runs(const ShownLine& line);

}  // namespace TranscriptRender

// The values the transcript is drawn from.
struct TranscriptLook {
  std::vector<TavroProfile> profiles;
  CaptionColor tavroColor = CaptionColor::defaultTavro();
  CaptionColor userColor = CaptionColor::defaultUser();
  CaptionColor background = CaptionColor::defaultBackground();
  double fontSize = 13;
};

// Remembers what the transcript last rendered and tells, for new values, whether anything a
// reader could see has changed and from which line on. Two renders are the same exactly when
// every line agrees on partial-ness, time, label, body, stream, stamped profile and colour,
// and the font size and the background's hex text agree. Lines before the first change are
// left alone, so a changing partial line costs the same at 5 lines as at 5,000.
class TranscriptContent {
 public:
  struct Change {
    // Nothing a reader could see differs from the last render.
    bool unchanged = false;
    // Everything is drawn anew: the first render, a new font size or background, or the
    // placeholder coming or going.
    bool whole = false;
    // Lines before this one stay as drawn; the rest are replaced by `tail`.
    std::size_t firstChanged = 0;
    std::vector<TranscriptRender::ShownLine> tail;
  };

  Change compare(const std::vector<DisplayLine>& lines, const TranscriptLook& look) const;
  // Records `change` as rendered; `lines` and `look` are the values it was computed from.
  void accept(const Change& change, const std::vector<DisplayLine>& lines,
              const TranscriptLook& look);

  bool rendered() const { return rendered_; }
  std::size_t shownCount() const { return shown_.size(); }

  // The colour a line is drawn in.
  static CaptionColor lineColor(const DisplayLine& line, const TranscriptLook& look);

 private:
  struct Shown {
    DisplayLine line;
    std::string colorHex;
  };

  bool sameAsShown(const DisplayLine& line, const Shown& shown, bool sameColorInputs,
                   const TranscriptLook& look) const;

  bool rendered_ = false;
  std::vector<Shown> shown_;
  std::vector<TavroProfile> profiles_;
  CaptionColor tavroColor_;
  CaptionColor userColor_;
  std::string backgroundHex_;
  double fontSize_ = 0;
};

}  // namespace quillory
