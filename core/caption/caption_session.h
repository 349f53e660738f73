#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/caption/caption_track.h"
#include "core/caption/hypothesis_clock.h"
#include "core/caption/log_event.h"
#include "core/caption/speaker.h"
#include "core/caption/transcript_segment.h"
#include "core/support/date.h"

namespace quillory {

// The live caption state of both recognized speakers. Every operation takes the caller's time
// and returns the events to record, in the order they happened; nothing here fails or logs.
class CaptionSession {
 public:
  // A hypothesis unchanged this long is finalized by `tick`.
  static constexpr double settleDelay = 1.35;
  // An open stretch this old is cut at its last sentence end.
  static constexpr double maxOpenStretch = 25.0;

  std::string tavroPartial;
  std::string mePartial;
  // The leading-"A" filter's note for the diagnostic log.
  std::optional<std::string> diagnosticNote;
  CaptionTrack tavro{Speaker::tavro};
  CaptionTrack me{Speaker::me};
  HypothesisClock tavroClock;
  HypothesisClock meClock;
  std::map<Speaker, std::string> lastLogged;
  std::map<Speaker, Date> lastLoggedAt;
  std::map<Speaker, int> lastLoggedTask;
  std::optional<Speaker> lastLoggedSpeaker;
  // The tavro's next line starts afresh, carrying only words not yet written.
  bool tavroLineSealed = false;

  bool operator==(const CaptionSession&) const = default;

  std::vector<LogEvent> ingest(Speaker speaker, std::string_view text, Date now,
                               std::optional<int> task);
  std::vector<LogEvent> tick(Date now);
  std::vector<LogEvent> finalize(Speaker speaker, std::string_view text, Date at);
  std::vector<LogEvent> finalize(Speaker speaker, Date at);
  std::vector<LogEvent> finalizeUnlessTyped(Speaker speaker, Date at);
  std::vector<LogEvent> stop(Date at);
  std::vector<LogEvent> sessionStarted(Date at) const;
  std::vector<LogEvent> captureRestarted(Date at, std::string_view reason) const;
  std::vector<LogEvent> typedLine(std::string_view text, Date at);
  void resetTrack(Speaker speaker);
  void freezeLive(Speaker speaker);
  void setLive(Speaker speaker, std::string_view text);
  std::optional<Date> segmentStarted(Speaker speaker) const;
  void sealTavroLine() { tavroLineSealed = true; }
  std::optional<std::string> takeDiagnosticNote();

  // The head up to the last ". ", "? " or "! " and the rest, or the whole text and nothing.
  static std::pair<std::string, std::string> splitAtSentenceEnd(std::string_view text);

 private:
  // `hypothesis` overrides the clock's hypothesis as the commit rule's view of the task.
  std::vector<LogEvent> finalize(Speaker speaker, Date at, bool force,
                                 const std::optional<std::string>& hypothesis = std::nullopt);
  std::vector<LogEvent> commit(TranscriptSegment segment, const std::string& hypothesis,
                               Date startedAt);
  void record(const TranscriptSegment& line);
  void resetClock(Speaker speaker);
  void refreshPartials();
  CaptionTrack& track(Speaker speaker) { return speaker == Speaker::tavro ? tavro : me; }
  HypothesisClock& clock(Speaker speaker) {
    return speaker == Speaker::tavro ? tavroClock : meClock;
  }
};

}  // namespace quillory
