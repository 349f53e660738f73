/*
 * Stands in for the session that identification drives in tests. Finished tavro text becomes a
 * committed line and a transcript segment in one step, labelled from the current name and stamped
 * from the active profile. An open hypothesis takes the same path, with the injected clock giving
 * its end time. Requests coming from identification are recorded as short strings, so a test can
 * compare their order.
 */
#include "tests/identification/fake_identification_host.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "core/caption/log_event.h"
#include "core/caption/speaker.h"
#include "runtime/clock.h"

namespace quillory::testing {

// UTC keeps the expected times independent of the machine's zone. The clock is held by reference,
// so it must outlive the host.
FakeIdentificationHost::FakeIdentificationHost(const Clock& clock,
                                               const std::filesystem::path& transcripts)
    : writer(transcripts, TimeZone::utc(), /*monthly=*/false), clock_(clock) {}

void FakeIdentificationHost::commitTavroLine(const std::string& text, Date at,
                                             std::optional<Date> startedAt) {
  DisplayLine line;
  line.speaker = SpeakerLabel::displayName(name, "Tavro");
  line.stream = Speaker::tavro;
  line.body = text;
  line.time = displayTime(at);
  line.finalizedAt = at;
  line.startedAt = startedAt;
  // `identification` is dereferenced without a check, so it must be set before the first commit. A
  // profile without a colour of its own falls back to the host's `color`.
  const ActiveTavroProfile& active = identification->activeProfile();
  line.stamp = LineColorStamp{active.id, (active.color ? *active.color : color).hexString()};
  // The unknown state is read at commit time, so the leader stored is the one identification
  // reports at that moment.
  if (identification->tavroUnknown()) {
    line.settledUnknown = true;
    line.transitionalLeader = identification->unknownLeader();
  }
  // As the session does for every tavro segment, without a call of its own.
  writer.addTavro(line.speaker);
  // The segment has to be written before the line is moved into `committed`, because it still uses
  // the line's label.
  writer.write(LogEvents::Segment{TranscriptSegment{Speaker::tavro, text, at, std::nullopt,
                                                    std::nullopt}},
               line.speaker);
  committed.push_back(std::move(line));
}

std::vector<std::string> FakeIdentificationHost::lines() const {
  std::vector<std::string> shown;
  for (const DisplayLine& line : committed) {
    shown.push_back(line.speaker + "|" + line.body + "|" + line.stamp.colorHex +
                    (line.settledUnknown ? "|settled" : ""));
  }
  return shown;
}

bool FakeIdentificationHost::logged(const std::string& line) const {
  return std::find(logs.begin(), logs.end(), line) != logs.end();
}

std::vector<std::string> FakeIdentificationHost::transcriptBody() const {
  std::vector<std::string> body;
  // With no transcript file yet, the body is empty.
  if (!writer.lastURL()) return body;
  std::ifstream in(*writer.lastURL());
  for (std::string line; std::getline(in, line);) {
    // Header lines are recognized by their leading "#", so a body line starting with one would be
    // left out too.
    if (!line.starts_with("#")) body.push_back(line);
  }
  return body;
}

void FakeIdentificationHost::adoptTavroName(const std::string& adopted, bool detected) {
  calls.push_back("adopt " + adopted + (detected ? " detected" : ""));
  name = adopted;
}

void FakeIdentificationHost::forgetManualTavroName() {
  calls.push_back("forget manual name");
  manual.clear();
}

void FakeIdentificationHost::commitTavroHypothesis() {
  calls.push_back("commit");
  // The call is recorded first, so "commit" appears in `calls` even when no hypothesis is open.
  if (!live) return;
  const std::string text = *live;
  // Emptying `live` makes a second call commit nothing until the test sets new text.
  live.reset();
  commitTavroLine(text, clock_.now(), liveStartedAt);
}

std::string FakeIdentificationHost::displayTime(Date date) const {
  const CalendarFields fields = calendarFields(date, TimeZone::utc());
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", fields.hour, fields.minute, fields.second);
  return text;
}

void FakeIdentificationHost::renameTranscriptForTavro(const std::string& tavro) {
  calls.push_back("rename " + tavro);
  // The addTavro in commitTavroLine leaves no entry in `calls`; only this request does.
  writer.addTavro(tavro);
}

std::optional<StreamFrame> FakeIdentificationHost::latestStreamFrame(double maxAge) const {
  // A frame exactly `maxAge` old still counts.
  if (stream && stream->age <= maxAge) return stream;
  return std::nullopt;
}

void FakeIdentificationHost::presentAddTavroForm(std::optional<BitmapImage> picture) {
  calls.push_back(picture ? "present picture" : "present none");
  presentedPicture = std::move(picture);
}

void FakeIdentificationHost::openFolder(const std::filesystem::path& folder) {
  calls.push_back("open " + folder.string());
}

void FakeIdentificationHost::revealFile(const std::filesystem::path& item) {
  calls.push_back("reveal " + item.string());
}

}  // namespace quillory::testing
