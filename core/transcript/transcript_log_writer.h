#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/caption/log_event.h"
#include "core/caption/speaker.h"
#include "core/support/date.h"

namespace quillory {

// The plain-text transcript of each caption session: four header lines beginning with "#",
// then one line per caption line or session event. Every line reaches storage before the call
// that writes it returns; whole-file rewrites replace the file through a synced temporary file,
// so a crash leaves the old or the new file, never a torn one.
//
// Used from one thread only. Failures are thrown as FileError (what() is for the user).
class TranscriptLogWriter {
 public:
  TranscriptLogWriter(std::filesystem::path directory, TimeZone timeZone, bool monthly);

  const std::filesystem::path& directory() const { return directory_; }
  const TimeZone& timeZone() const { return timeZone_; }
  bool monthly() const { return monthly_; }
  const std::optional<std::filesystem::path>& sessionURL() const { return sessionURL_; }
  const std::optional<std::filesystem::path>& lastURL() const { return lastURL_; }
  const std::string& lastLine() const { return lastLine_; }
  std::optional<Speaker> lastSpeaker() const { return lastSpeaker_; }
  std::optional<Date> sessionStartedAt() const { return sessionStartedAt_; }
  const std::optional<std::filesystem::path>& sessionFolder() const { return sessionFolder_; }
  const std::vector<std::string>& tavros() const { return tavros_; }
  std::optional<Date> stoppedAt() const { return stoppedAt_; }
  bool multiple() const { return multiple_; }

  // Creates the session's file with its header and returns its path.
  std::filesystem::path beginSession(std::string_view name, Date start, std::string_view version,
                                     std::string_view build);
  std::string headerText(Date startedAt) const;
  // Appends the event's line. Segments carry the given label, else the speaker's text value.
  void write(const LogEvent& event, std::optional<std::string_view> label = std::nullopt);
  // Takes the last written line back out when it is that speaker's; true when it did.
  bool retractLast(Speaker speaker);
  // Puts the current header in place of the file's header block; failures are swallowed.
  void rewriteHeader();
  void endSession(Date stoppedAt);
  void closeSession();

  // Records a tavro name in the header and names the file after it, or "Multiple" once two
  // tavros are recorded. Returns the file's new path when it moved.
  std::optional<std::filesystem::path> addTavro(std::string_view name);
  std::optional<std::filesystem::path> renameFile(std::string_view name, bool multiple);
  // Relabels the lines given as (timestamp text, body) pairs; returns how many changed.
  int relabelLines(const std::vector<std::pair<std::string, std::string>>& lines,
                   std::string_view oldLabel, std::string_view newLabel);
  // Relabels every line written with the old label.
  void relabelAll(std::string_view oldLabel, std::string_view newLabel);

 private:
  void removeStaleCopies(const std::filesystem::path& sessionFolder) const;

  std::filesystem::path directory_;
  TimeZone timeZone_;
  bool monthly_;
  std::optional<std::filesystem::path> sessionURL_;
  std::optional<std::filesystem::path> lastURL_;
  std::string lastLine_;
  std::optional<Speaker> lastSpeaker_;
  std::optional<Date> sessionStartedAt_;
  std::optional<std::filesystem::path> sessionFolder_;
  std::string version_ = "1.0";
  std::string build_ = "0";
  std::vector<std::string> tavros_;
  std::optional<Date> stoppedAt_;
  bool multiple_ = false;
};

}  // namespace quillory
