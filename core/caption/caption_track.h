#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/caption/speaker.h"
#include "core/caption/transcript_segment.h"
#include "core/support/date.h"

namespace quillory {

// The text side of one speaker's captions: the live hypothesis, pieces of earlier hypotheses of
// the open stretch, what of the hypothesis is already committed, and the end of the committed
// text, from which the live line and the next committed line are derived.
struct CaptionTrack {
  // Characters of committed text kept to hide what is already visible.
  static constexpr std::size_t contextLength = 400;

  Speaker speaker = Speaker::tavro;
  std::string partial;              // the live caption line; empty when nothing to show
  std::vector<std::string> frozen;  // pieces of hypotheses the recognizer replaced mid-stretch
  std::string live;                 // the current hypothesis, trimmed
  std::string context;              // the end of the committed text
  std::string loggedHypothesis;     // the part of the current hypothesis already committed

  explicit CaptionTrack(Speaker speaker) : speaker(speaker) {}
  bool operator==(const CaptionTrack&) const = default;

  void setLive(std::string_view text);
  void freezeLive();
  void reset();
  // The committed line (speaker and date only; no task, no reason), or none.
  std::optional<TranscriptSegment> finish(Date at);
  // Commits `head` of a long stretch whose hypothesis goes on.
  std::optional<TranscriptSegment> finishSplit(std::string_view head, Date at);

  // One text of the pieces, without repeating words where they overlap.
  static std::string joinPieces(const std::vector<std::string>& pieces);
  // Characters by which the end of `a` and the start of `b` overlap at word boundaries.
  static std::size_t overlapLength(std::string_view a, std::string_view b);
  // `accumulated` and `piece` joined over one repeated word, or none.
  static std::optional<std::string> repeatedWordJoin(std::string_view accumulated,
                                                     std::string_view piece);
  // The part of `text` that `context` does not already show.
  static std::string visibleTail(std::string_view text, std::string_view context);
};

}  // namespace quillory
