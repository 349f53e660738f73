/*
 * Turns recognizer reports, polls and typed notes into transcript lines, in the file and on
 * screen. Each path asks the caption session for log events; applyLogEvents writes them and adds
 * the written segments to committed_, and refreshLines rebuilds the shown list from committed_
 * plus the running partials. The tavro segment's start must be read before the caption session
 * advances, and events must be applied in order, because a retraction is linked to the segment
 * that replaces it. Name changes relabel partials and later lines and renew the words given to
 * both recognizers.
 */
#include <cstdio>
#include <filesystem>

#include "capture/speech/transcriber.h"
#include "core/caption/custom_vocabulary.h"
#include "core/support/key_value_store.h"
#include "core/transcript/transcript_paths.h"
#include "identification/tavro_join_identity.h"
#include "session/services/file_revealer.h"
#include "session/session_model.h"
#include "session/session_settings.h"
#include "session/session_status.h"

namespace quillory {

namespace {

// Only the user's side can be dropped. The drop lasts over several reports, until
// handleUtteranceEnded or a new arrangement sets meDrop back to keep.
bool dropsMe(Speaker speaker, const RecognitionArrangementState& arrangement) {
  return speaker == Speaker::me && arrangement.meDrop != MeTapGate::Decision::keep;
}

}  // namespace

// In a drop the text is discarded and the track reset, so words already shown as a partial
// disappear too.
void SessionModel::handlePartial(Speaker speaker, const std::string& text, int64_t task) {
  if (dropsMe(speaker, arrangement_)) {
    captions_.resetTrack(Speaker::me);
    refreshLines();
    return;
  }
  // Read before ingest, which can end the segment, and whichever side spoke: applyLogEvents puts
  // it on tavro segments only.
  const auto tavroStart = captions_.segmentStarted(Speaker::tavro);
  const auto events = captions_.ingest(speaker, text, now(), static_cast<int>(task));
  logCaptionNote();
  applyLogEvents(events, tavroStart);
  refreshLines();
}

// Commits the recognizer's final text. A dropped final leaves meDrop set, so further reports of
// the same utterance are discarded as well.
void SessionModel::handleFinal(Speaker speaker, const std::string& text) {
  if (dropsMe(speaker, arrangement_)) {
    captions_.resetTrack(Speaker::me);
    refreshLines();
    return;
  }
  const auto tavroStart = captions_.segmentStarted(Speaker::tavro);
  const auto events = captions_.finalize(speaker, text, now());
  logCaptionNote();
  applyLogEvents(events, tavroStart);
  refreshLines();
}

// Closes an utterance with the text the caption session already holds, as no text comes with this
// report. For the user it also ends a drop, so the next utterance is heard again.
void SessionModel::handleUtteranceEnded(Speaker speaker, double /*partialAge*/, bool /*force*/) {
  if (dropsMe(speaker, arrangement_)) {
    captions_.resetTrack(Speaker::me);
    arrangement_.meDrop = MeTapGate::Decision::keep;
    refreshLines();
  } else {
    const auto tavroStart = captions_.segmentStarted(Speaker::tavro);
    const auto events = captions_.finalize(speaker, now());
    logCaptionNote();
    applyLogEvents(events, tavroStart);
    refreshLines();
    if (speaker == Speaker::tavro) return;
  }
  // Reached for the user only, after a kept or a dropped utterance. If the key is already down
  // again, the tavro's recognizer is left as it is, and the end of that later utterance resumes
  // it.
  if (!arrangement_.talkHeld) resumeTavroRecognition();
}

void SessionModel::handlePoll(Date date) {
  // The track is cleared before the tick, so that the passing of time cannot commit words that are
  // being dropped.
  if (arrangement_.meDrop != MeTapGate::Decision::keep) captions_.resetTrack(Speaker::me);
  const auto tavroStart = captions_.segmentStarted(Speaker::tavro);
  const auto events = captions_.tick(date);
  if (events.empty()) return;
  applyLogEvents(events, tavroStart);
  refreshLines();
}

void SessionModel::logCaptionNote() {
  if (auto note = captions_.takeDiagnosticNote()) log(*note);
}

// Returns false if a segment or other event could not be written; the remaining events are still
// applied. Stop uses the result to leave the failure text standing instead of showing that it
// stopped.
bool SessionModel::applyLogEvents(const std::vector<LogEvent>& events,
                                  std::optional<Date> tavroSegmentStart) {
  bool allWritten = true;
  // The tavro line a retraction of this list took back: a tavro segment that follows it
  // replaces it and keeps the identity the join rule gives the two.
  std::optional<DisplayLine> retractedTavro;
  for (const LogEvent& event : events) {
    if (const auto* segment = std::get_if<LogEvents::Segment>(&event)) {
      const TranscriptSegment& s = segment->segment;
      std::string label = speakerLabel(s.speaker);
      LineColorStamp stamp = lineColorStamp(s.speaker);
      if (s.speaker == Speaker::tavro) {
        if (retractedTavro) {
          auto joined = TavroJoinIdentity::resolve(retractedTavro->speaker, retractedTavro->stamp,
                                                   label, stamp);
          label = std::move(joined.label);
          stamp = std::move(joined.stamp);
          // Used once: a second tavro segment in the same list gets its own label and stamp.
          retractedTavro.reset();
        }
        renameTranscriptForTavro(label);
      } else {
        // A user segment in between breaks the link, so a later tavro segment no longer counts as
        // the replacement.
        retractedTavro.reset();
      }
      log("transcript " + s.reason.value_or("new") + " speaker=" + label +
          " task=" + (s.task ? std::to_string(*s.task) : std::string("none")));
      try {
        writer_.write(event, label);
      } catch (const std::exception& error) {
        state_.setStatus(std::string(SessionStatus::writeFailed) + error.what());
        allWritten = false;
        // The unwritten segment is not added to committed_. retractLast relies on this, as it
        // removes the last line from the file and from the screen as a pair.
        continue;
      }
      DisplayLine line;
      line.time = displayTime(s.finalizedAt);
      line.speaker = label;
      line.stream = s.speaker;
      line.body = s.text;
      line.isPartial = false;
      line.stamp = stamp;
      line.finalizedAt = s.finalizedAt;
      if (s.speaker == Speaker::tavro) {
        line.startedAt = tavroSegmentStart;
        line.settledUnknown = state_.tavroUnknown();
        if (state_.tavroUnknown()) line.transitionalLeader = identification_.unknownLeader();
      }
      committed_.push_back(std::move(line));
    } else if (const auto* retraction = std::get_if<LogEvents::RetractLast>(&event)) {
      auto taken = retractLast(retraction->speaker);
      // A tavro retraction that took nothing back also clears an earlier one, while a retraction
      // of the user's line leaves it alone.
      if (retraction->speaker == Speaker::tavro) retractedTavro = std::move(taken);
    } else {
      // Other events, such as the session's start, go to the file only and add no line on screen.
      try {
        writer_.write(event);
      } catch (const std::exception& error) {
        state_.setStatus(std::string(SessionStatus::writeFailed) + error.what());
        allWritten = false;
      }
    }
  }
  return allWritten;
}

// Takes back only the very last line, and only if it is this speaker's. With a tavro line followed
// by a user line, retracting the tavro returns nothing and touches neither.
std::optional<DisplayLine> SessionModel::retractLast(Speaker speaker) {
  if (committed_.empty() || committed_.back().stream != speaker) return std::nullopt;
  bool removed = false;
  try {
    removed = writer_.retractLast(speaker);
  } catch (const std::exception& error) {
    state_.setStatus(std::string(SessionStatus::writeFailed) + error.what());
    // The line stays, in the file and on screen; the line that replaces it still joins its
    // identity.
    return committed_.back();
  }
  // The line the caption session takes back may be one whose write failed: it was never
  // shown, and the last shown line is still in the file. Screen and file go together.
  if (!removed) return std::nullopt;
  DisplayLine taken = std::move(committed_.back());
  committed_.pop_back();
  return taken;
}

// Rebuilds the whole list each time. Partials are never stored in committed_, so they take the
// current name and colour at each refresh, while finished lines keep those they were committed
// with.
void SessionModel::refreshLines() {
  std::vector<DisplayLine> lines = committed_;
  auto partial = [&](Speaker speaker, const std::string& body) {
    DisplayLine line;
    line.speaker = speakerLabel(speaker);
    line.stream = speaker;
    line.body = body;
    line.isPartial = true;
    line.stamp = lineColorStamp(speaker);
    line.startedAt = captions_.segmentStarted(speaker);
    lines.push_back(std::move(line));
  };
  // White space alone still shows: only an empty partial is none.
  if (!captions_.tavroPartial.empty()) partial(Speaker::tavro, captions_.tavroPartial);
  if (!captions_.mePartial.empty()) partial(Speaker::me, captions_.mePartial);
  state_.setLines(lines);
}

std::string SessionModel::speakerLabel(Speaker speaker) const {
  return SpeakerLabel::label(speaker, state_.tavroName(), state_.userName());
}

// The active profile's colour wins, and the general tavro colour stands in when there is none. The
// user's stamp has no profile id.
LineColorStamp SessionModel::lineColorStamp(Speaker speaker) const {
  if (speaker == Speaker::tavro) {
    const auto& color = state_.activeProfileColor();
    return LineColorStamp{state_.activeProfileID(),
                          color ? color->hexString() : state_.tavroColor().hexString()};
  }
  return LineColorStamp{std::nullopt, state_.userColor().hexString()};
}

std::string SessionModel::displayTime(Date date) const {
  const CalendarFields fields = calendarFields(date, services_.timeZone);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", fields.hour, fields.minute, fields.second);
  return text;
}

void SessionModel::addNote() {
  const auto events = captions_.typedLine(state_.note(), now());
  if (events.empty()) return;
  // Growth of committed_ is the sign of success: from 12 lines to 13 the field is cleared, still
  // at 12 the note is kept for another try.
  const size_t before = committed_.size();
  applyLogEvents(events, std::nullopt);
  // A note that could not be written (no open transcript, a full disk) stays in the field.
  if (committed_.size() > before) state_.setNote("");
  refreshLines();
}

// A detected name skips both the manual name and the setting. A name set by hand is saved as the
// display name only until the setup guide is finished.
void SessionModel::tavroNameDidChange() {
  if (!detection_.writingDetectedName) {
    detection_.manualTavroName = state_.tavroName();
    if (!didFinishSetupGuide()) {
      services_.settings.setValue(SettingsKeys::tavroDisplayName, state_.tavroName());
    }
  }
  refreshLines();
  updateVocabulary();
}

void SessionModel::userNameDidChange() {
  services_.settings.setValue(SettingsKeys::userDisplayName, state_.userName());
  refreshLines();
  updateVocabulary();
}

// A name can occur twice here, for instance when the tavro's name is also a profile's; the list
// goes to the merge as it is.
std::vector<std::string> SessionModel::vocabulary() const {
  std::vector<std::string> names;
  for (const auto& profile : state_.profiles()) names.push_back(profile.name);
  names.push_back(state_.tavroName());
  names.push_back(state_.userName());
  return CustomVocabulary::merged(state_.customWords(), names);
}

// beginSession calls this before the recognizers start, so their first tasks can already use the
// words.
void SessionModel::updateVocabulary() {
  const auto words = vocabulary();
  services_.tavroSpeech->setContextualStrings(words);
  services_.micSpeech->setContextualStrings(words);
}

void SessionModel::openTranscripts() {
  const std::filesystem::path month =
      TranscriptPaths::monthFolder(writer_.directory(), now(), writer_.timeZone());
  // With an error code the file system calls do not throw; a path that cannot be checked counts as
  // not existing.
  std::error_code error;
  if (state_.isCapturing() && writer_.sessionURL() &&
      std::filesystem::exists(*writer_.sessionURL(), error)) {
    services_.revealer.revealFile(*writer_.sessionURL());
    return;
  }
  if (!std::filesystem::exists(month, error)) {
    // Not reported: the base folder opens instead.
    std::filesystem::create_directories(month, error);
  }
  // Checked again because the creation may have failed.
  services_.revealer.openFolder(std::filesystem::exists(month, error) ? month
                                                                      : writer_.directory());
}

void SessionModel::showDiagnosticLog() {
  const std::filesystem::path& file = diagnostics_.fileURL();
  std::error_code error;
  if (std::filesystem::is_regular_file(file, error)) {
    services_.revealer.revealFile(file);
  } else if (std::filesystem::is_directory(file, error)) {
    // No log file was opened in this run: its name is the log folder itself.
    services_.revealer.openFolder(file);
  } else {
    // The log file is gone, so the folder that held it opens.
    services_.revealer.openFolder(file.parent_path());
  }
}

}  // namespace quillory
