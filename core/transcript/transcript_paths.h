#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/caption/log_event.h"
#include "core/support/date.h"

namespace quillory {

// The naming rules of transcript files. Nothing here touches the file system except through
// the test a caller hands in.
namespace TranscriptPaths {

// Longest file name the file systems we write to accept, in bytes.
inline constexpr std::size_t maxFileNameBytes = 255;

// Reveal this file, selected, in the file browser.
struct SelectFile {
  std::filesystem::path url;
  bool operator==(const SelectFile&) const = default;
};
// Open this folder.
struct OpenFolder {
  std::filesystem::path url;
  bool operator==(const OpenFolder&) const = default;
};
using FolderOpen = std::variant<SelectFile, OpenFolder>;

// Gregorian calendar parts in the given zone, seconds cut.
CalendarFields dateParts(Date date, const TimeZone& zone);

// "[yyyy-MM-dd HH:mm:ss]": begins every transcript line and every diagnostic log line.
std::string timestamp(Date date, const TimeZone& zone);

// base/Transcripts/yyyy-MM
std::filesystem::path monthFolder(const std::filesystem::path& base, Date date,
                                  const TimeZone& zone);

// Drops characters that are unsafe in file names, collapses white space; "Tavro" when nothing
// usable is left.
std::string sanitizedName(std::string_view name);

// "yyyy-MM-dd HHmm <name>.log", with "Multiple" in place of the name when the flag is set. The
// name is cut at a character boundary when the file name would pass maxFileNameBytes.
std::string sessionFileName(std::string_view name, Date date, const TimeZone& zone, bool multiple);
// The same with " (number)" before ".log" for number 2 and up; 1 gives the plain name. The name
// is cut so that the suffix always fits.
std::string sessionFileName(std::string_view name, Date date, const TimeZone& zone, bool multiple,
                            long long number);

// The first of sessionFileName, then its " (2)", " (3)", ... forms that `isTaken` calls free.
std::string uniqueFileName(std::string_view name, Date date, const TimeZone& zone,
                           const std::function<bool(const std::string&)>& isTaken);

// "yyyy-MM-dd.log"
std::string dailyFileName(Date date, const TimeZone& zone);

FolderOpen folderOpen(bool sessionActive, const std::optional<std::filesystem::path>& sessionURL,
                      const std::filesystem::path& monthFolder, const std::filesystem::path& base,
                      bool monthFolderReady);

// The four header lines of a transcript, each ended by a line feed.
std::string header(std::string_view version, std::string_view build, Date startedAt,
                   std::optional<Date> stoppedAt, const std::vector<std::string>& tavros,
                   const TimeZone& zone);

// The text with every line break in it written as one space (CR LF is one break), since a
// transcript holds one entry per line.
std::string singleLine(std::string_view text);

// The line of one event without its line feed, on one line (singleLine); empty for a
// retraction. The label is used for segments only; without one a segment carries the speaker's
// text value.
std::string line(const LogEvent& event, const TimeZone& zone,
                 std::optional<std::string_view> label = std::nullopt);

}  // namespace TranscriptPaths

// The moment of an event; a retraction has none of its own and takes `now`.
Date date(const LogEvent& event, Date now);

}  // namespace quillory
