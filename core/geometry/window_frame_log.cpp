/*
 * Builds one line of text for each event in a stored window frame's life: saved, restored,
 * corrected or skipped. Each public builder begins with the shared head, then adds name=value
 * fields that bring their own leading space, so pieces join without separators. Nothing is written
 * out here; the caller gets the string.
 */
#include "core/geometry/window_frame_log.h"

namespace quillory::WindowFrameLog {

namespace {

std::string head(bool mini, std::string_view kind, std::string_view why) {
  std::string line = "window ";
  line += modeLabel(mini);
  line += " ";
  line += kind;
  line += " why=";
  line += why;
  return line;
}

// The text goes in verbatim, without escaping. An empty text still shows as a pair of quotes,
// which tells it apart from a field left out.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  out += text;
  out += "\"";
  return out;
}

std::string key(bool mini) { return " key=" + std::string(WindowFrameRestore::defaultsKey(mini)); }

// Shared by restore and correction, so their lines differ only in the kind word.
std::string applied(bool mini, std::string_view read, const WindowRect& frame,
                    const std::vector<ScreenFrames>& list) {
  return " read=" + quoted(read) + key(mini) + " applied=" + frame.text() + " screens " +
         screens(list);
}

}  // namespace

std::string_view modeLabel(bool mini) { return mini ? "mini" : "full"; }

std::string screens(const std::vector<ScreenFrames>& list) {
  if (list.empty()) return "none";
  std::string text;
  for (const auto& screen : list) {
    if (!text.empty()) text += "; ";
    text += "visible=" + screen.visible.text() + " full=" + screen.full.text();
  }
  return text;
}

std::string save(bool mini, std::string_view why, const WindowRect& settled,
                 std::string_view wrote) {
  return head(mini, "save", why) + " settled=" + settled.text() + " wrote=" + quoted(wrote) +
         key(mini);
}

std::string restore(bool mini, std::string_view why, std::string_view read,
                    const WindowRect& frame, const std::vector<ScreenFrames>& list) {
  return head(mini, "restore", why) + applied(mini, read, frame, list);
}

std::string correction(bool mini, std::string_view why, std::string_view read,
                       const WindowRect& frame, const std::vector<ScreenFrames>& list) {
  return head(mini, "correction", why) + applied(mini, read, frame, list);
}

// An absent optional leaves its field out, while a present but empty screen list still prints
// "screens none". The key comes before the optional fields, so it is there in every skip line.
std::string skip(bool mini, std::string_view why, const std::optional<WindowRect>& settled,
                 const std::optional<std::string>& read,
                 const std::optional<std::vector<ScreenFrames>>& list) {
  std::string line = head(mini, "skip", why) + key(mini);
  if (settled) line += " settled=" + settled->text();
  if (read) line += " read=" + quoted(*read);
  if (list) line += " screens " + screens(*list);
  return line;
}

}  // namespace quillory::WindowFrameLog
