/*
 * Turns a moment, a time zone and a name into the file names, folder paths, header and entries of
 * a transcript, holding no state between calls. Dated text goes through dateParts, so callers must
 * pass the same zone throughout, or a file's name and its lines can disagree about the day. A
 * session name is cleaned by sanitizedName, then cut by cutToBytes to the bytes its date and
 * suffix leave free; uniqueFileName repeats this with rising numbers. Event lines leave through
 * singleLine, so a break inside a spoken text, label or reason cannot start a second entry.
 */
#include "core/transcript/transcript_paths.h"

#include <cstdio>

#include "core/support/text.h"

namespace quillory {

namespace TranscriptPaths {

namespace {

bool isLineBreak(char32_t c) {
  switch (c) {
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case U'\u0085':
    case U'\u2028':
    case U'\u2029': return true;
    default: return false;
  }
}

// Dropped characters vanish without leaving a space: "AC/DC" becomes "ACDC", and a name broken
// over two lines has its halves joined.
bool isDropped(char32_t c) {
  if (isLineBreak(c)) return true;
  switch (c) {
    case U'/':
    case U':':
    case U'\\':
    case U'?':
    case U'%':
    case U'*':
    case U'|':
    case U'"':
    case U'<':
    case U'>': return true;
    default: return Text::isControlOrFormat(c);
  }
}

// The width is a minimum, not a limit: 7 gives "07", while 123 stays "123". Sixteen bytes hold any
// 32-bit int with its sign and terminator.
std::string twoDigits(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", value);
  return buffer;
}

std::string fourDigits(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d", value);
  return buffer;
}

std::string dayText(const CalendarFields& p) {
  return fourDigits(p.year) + "-" + twoDigits(p.month) + "-" + twoDigits(p.day);
}

// The longest start of `name`, cut between user-perceived characters, that takes at most
// `budget` bytes. A single character longer than the budget is cut between code points.
std::string cutToBytes(const std::string& name, std::size_t budget) {
  // The budget counts UTF-8 bytes, not characters, so a name of two-byte letters keeps about half
  // as many of them as an ASCII one.
  if (name.size() <= budget) return name;
  std::string cut;
  for (const std::string& character : Text::characters(name)) {
    if (cut.size() + character.size() > budget) break;
    cut += character;
  }
  // Reached when not even the first character fits, such as a long emoji sequence. Whole code
  // points are kept while their encoding fits, so the result stays valid UTF-8; a budget of 0
  // gives an empty string.
  if (cut.empty()) {
    std::u32string points;
    for (char32_t c : Text::codePoints(name)) {
      points.push_back(c);
      if (Text::utf8(points).size() > budget) {
        points.pop_back();
        break;
      }
    }
    cut = Text::utf8(points);
  }
  // A cut right after a space would leave it at the end of the name.
  return Text::trimmed(cut);
}

}  // namespace

CalendarFields dateParts(Date date, const TimeZone& zone) {
  return calendarFields(date, zone);
}

std::string timestamp(Date date, const TimeZone& zone) {
  const CalendarFields p = dateParts(date, zone);
  return "[" + dayText(p) + " " + twoDigits(p.hour) + ":" + twoDigits(p.minute) + ":" +
         twoDigits(p.second) + "]";
}

// The month is that of the zone, not of UTC: 23:30 UTC on 31 March falls in the "04" folder for a
// zone two hours ahead.
std::filesystem::path monthFolder(const std::filesystem::path& base, Date date,
                                  const TimeZone& zone) {
  const CalendarFields p = dateParts(date, zone);
  return base / "Transcripts" / (fourDigits(p.year) + "-" + twoDigits(p.month));
}

std::string sanitizedName(std::string_view name) {
  std::u32string kept;
  for (char32_t c : Text::codePoints(name)) {
    if (!isDropped(c)) kept.push_back(c);
  }
  // Splitting into words has to follow the dropping, since a dropped character can leave two
  // spaces side by side: "A / B" becomes "A  B", then "A B".
  std::string cleaned = Text::joined(Text::words(Text::utf8(kept)), " ");
  // Tested on the cleaned text, because dropping can produce these names: "?.." turns into "..",
  // which a path would read as the parent folder.
  if (cleaned.empty() || cleaned == "." || cleaned == "..") return "Tavro";
  return cleaned;
}

std::string sessionFileName(std::string_view name, Date date, const TimeZone& zone, bool multiple) {
  return sessionFileName(name, date, zone, multiple, 1);
}

std::string sessionFileName(std::string_view name, Date date, const TimeZone& zone, bool multiple,
                            long long number) {
  const CalendarFields p = dateParts(date, zone);
  const std::string prefix = dayText(p) + " " + twoDigits(p.hour) + twoDigits(p.minute) + " ";
  // The number belongs to the suffix, so it is counted before the name is cut and survives however
  // long the name is.
  const std::string suffix = (number >= 2 ? " (" + std::to_string(number) + ")" : "") + ".log";
  const std::string word = multiple ? std::string("Multiple") : sanitizedName(name);
  const std::size_t fixed = prefix.size() + suffix.size();
  // With a four-digit year the prefix takes 16 bytes and ".log" 4, leaving 235 for the name; "
  // (2)" lowers that to 231. The comparison keeps the unsigned subtraction from wrapping round to
  // a huge budget.
  const std::size_t budget = fixed < maxFileNameBytes ? maxFileNameBytes - fixed : 0;
  return prefix + cutToBytes(word, budget) + suffix;
}

std::string uniqueFileName(std::string_view name, Date date, const TimeZone& zone,
                           const std::function<bool(const std::string&)>& isTaken) {
  // There is no upper limit, so `isTaken` must answer false for some number. Each number gives a
  // different candidate even when the name is cut, because the cut never reaches the suffix.
  for (long long n = 1;; ++n) {
    std::string candidate = sessionFileName(name, date, zone, false, n);
    if (!isTaken(candidate)) return candidate;
  }
}

std::string dailyFileName(Date date, const TimeZone& zone) {
  return dayText(dateParts(date, zone)) + ".log";
}

FolderOpen folderOpen(bool sessionActive, const std::optional<std::filesystem::path>& sessionURL,
                      const std::filesystem::path& monthFolder, const std::filesystem::path& base,
                      bool monthFolderReady) {
  // Both conditions are needed: a path without an active session opens a folder, and so does an
  // active session that has no file yet.
  if (sessionActive && sessionURL) return SelectFile{*sessionURL};
  return OpenFolder{monthFolderReady ? monthFolder : base};
}

std::string header(std::string_view version, std::string_view build, Date startedAt,
                   std::optional<Date> stoppedAt, const std::vector<std::string>& tavros,
                   const TimeZone& zone) {
  std::string text = "# Quillory " + std::string(version) + " (" + std::string(build) + ")\n";
  text += "# Started: " + timestamp(startedAt, zone) + "\n";
  // Written even before the stop is known, with nothing after the colon and space, so the header
  // has the same number of lines during and after a session.
  text += "# Stopped: " + (stoppedAt ? timestamp(*stoppedAt, zone) : std::string()) + "\n";
  text +=
      "# Tavros: " + (tavros.empty() ? std::string("Tavro") : Text::joined(tavros, ", ")) + "\n";
  return text;
}

std::string singleLine(std::string_view text) {
  // Byte by byte, so text that is not valid UTF-8 is kept as it was; in UTF-8 these sequences
  // are only ever the line breaks.
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const std::string_view rest = text.substr(i);
    if (rest.starts_with("\r\n") || rest.starts_with("\xE2\x80\xA8") ||
        rest.starts_with("\xE2\x80\xA9")) {
      // Skips all but the last byte of the break, which the loop's own step then passes: one more
      // for CR LF, two more for the three-byte separators. "a\r\nb" thus becomes "a b", while
      // "a\n\nb" keeps two spaces.
      i += rest[0] == '\r' ? 1 : 2;
    } else if (rest.starts_with("\xC2\x85")) {
      i += 1;
    } else if (rest[0] != '\n' && rest[0] != '\v' && rest[0] != '\f' && rest[0] != '\r') {
      out.push_back(rest[0]);
      continue;
    }
    out.push_back(' ');
  }
  return out;
}

std::string line(const LogEvent& event, const TimeZone& zone,
                 std::optional<std::string_view> label) {
  // std::visit needs an overload for each kind of event, so a kind added to LogEvent does not
  // compile until it is handled here and in date below.
  struct Visitor {
    const TimeZone& zone;
    std::optional<std::string_view> label;
    std::string operator()(const LogEvents::Segment& e) const {
      // A label that is present but empty still replaces the speaker's text; only an absent one
      // falls back to it.
      const std::string who(label ? *label : toText(e.segment.speaker));
      return timestamp(e.segment.finalizedAt, zone) + " " + who + ": " + e.segment.text;
    }
    std::string operator()(const LogEvents::RetractLast&) const { return ""; }
    std::string operator()(const LogEvents::SessionStarted& e) const {
      return timestamp(e.at, zone) + " --- Session started ---";
    }
    std::string operator()(const LogEvents::SessionStopped& e) const {
      return timestamp(e.at, zone) + " --- Session stopped ---";
    }
    std::string operator()(const LogEvents::CaptureRestarted& e) const {
      return timestamp(e.at, zone) + " --- Capture restarted: " + e.reason + " ---";
    }
  };
  return singleLine(std::visit(Visitor{zone, label}, event));
}

}  // namespace TranscriptPaths

Date date(const LogEvent& event, Date now) {
  struct Visitor {
    Date now;
    // The same moment that line prints for a segment, so the two agree on when it happened.
    Date operator()(const LogEvents::Segment& e) const { return e.segment.finalizedAt; }
    Date operator()(const LogEvents::RetractLast&) const { return now; }
    Date operator()(const LogEvents::SessionStarted& e) const { return e.at; }
    Date operator()(const LogEvents::SessionStopped& e) const { return e.at; }
    Date operator()(const LogEvents::CaptureRestarted& e) const { return e.at; }
  };
  return std::visit(Visitor{now}, event);
}

}  // namespace quillory
