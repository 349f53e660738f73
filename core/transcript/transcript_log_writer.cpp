/*
 * Keeps the text file of one transcript session, with a block of "#" lines on top that a header
 * rewrite swaps out. beginSession() must come first: without an open session write() throws, and
 * header rewrites, renames and relabelling do nothing. New lines are appended, while a changed
 * header, a retraction or a relabelling reads the whole file and replaces it. The last written
 * line is remembered apart from the session, so that retractLast() can check it against the end of
 * the file.
 */
#include "core/transcript/transcript_log_writer.h"

#include "core/support/durable_file.h"
#include "core/transcript/transcript_paths.h"

namespace quillory {

namespace {

constexpr std::string_view placeholder = "Tavro";

FileError noSession() {
  return FileError("No transcript is open, so the line couldn't be saved.",
                   FileError::fileWriteUnknown, {});
}

// Length of the run of "#" lines, each with its line feed, at the very start of the text.
std::size_t headerBlockLength(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size() && text[at] == '#') {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return at;
}

}  // namespace

TranscriptLogWriter::TranscriptLogWriter(std::filesystem::path directory, TimeZone timeZone,
                                         bool monthly)
    : directory_(std::move(directory)), timeZone_(std::move(timeZone)), monthly_(monthly) {}

std::filesystem::path TranscriptLogWriter::beginSession(std::string_view name, Date start,
                                                        std::string_view version,
                                                        std::string_view build) {
  // headerText() reads these members, so they must hold the new session's values before the file
  // is made.
  version_ = version;
  build_ = build;
  stoppedAt_.reset();
  multiple_ = false;
  const std::string recorded =
      SpeakerLabel::isBlank(name) ? std::string(placeholder) : TranscriptPaths::sanitizedName(name);
  tavros_ = {recorded};

  const std::filesystem::path folder =
      monthly_ ? TranscriptPaths::monthFolder(directory_, start, timeZone_) : directory_;
  sessionFolder_ = folder;
  DurableFile::createFolders(folder);
  removeStaleCopies(folder);

  const std::string fileName = TranscriptPaths::uniqueFileName(
      recorded, start, timeZone_,
      [&](const std::string& candidate) { return DurableFile::exists(folder / candidate); });
  const std::filesystem::path file = folder / fileName;
  DurableFile::createNew(file, headerText(start));

  sessionURL_ = file;
  lastURL_ = file;
  // The new file has no line yet, so a retraction must not match one from the previous session.
  lastLine_.clear();
  lastSpeaker_.reset();
  sessionStartedAt_ = start;
  return file;
}

void TranscriptLogWriter::removeStaleCopies(const std::filesystem::path& sessionFolder) const {
  // A process that died inside a rewrite left its copy in that session's folder, which may be
  // an earlier month's.
  if (!monthly_) return DurableFile::removeStaleTemporaries(sessionFolder);
  std::error_code error;
  for (std::filesystem::directory_iterator month(sessionFolder.parent_path(), error), end;
       !error && month != end; month.increment(error)) {
    if (month->is_directory(error)) DurableFile::removeStaleTemporaries(month->path());
  }
}

std::string TranscriptLogWriter::headerText(Date startedAt) const {
  return TranscriptPaths::header(version_, build_, startedAt, stoppedAt_, tavros_, timeZone_);
}

void TranscriptLogWriter::write(const LogEvent& event, std::optional<std::string_view> label) {
  if (!sessionURL_) throw noSession();
  const std::string text = TranscriptPaths::line(event, timeZone_, label) + "\n";
  try {
    // A file deleted during the session comes back without a header; the next header rewrite
    // puts one in front.
    if (!DurableFile::exists(*sessionURL_)) DurableFile::createNew(*sessionURL_, "");
    DurableFile::append(*sessionURL_, text);
  } catch (const FileError&) {
    // The line that failed is not in the file, and the line remembered before it is no longer
    // the one a retraction means: the caption session takes back the line it just produced.
    // Forgetting it keeps the next retraction from deleting a good line.
    lastLine_.clear();
    lastSpeaker_.reset();
    throw;
  }
  // Remembered only after the append succeeded, and with its line feed, so that retractLast() can
  // match the end of the file byte for byte.
  lastURL_ = sessionURL_;
  lastLine_ = text;
  if (const auto* segment = std::get_if<LogEvents::Segment>(&event)) {
    lastSpeaker_ = segment->segment.speaker;
  } else {
    lastSpeaker_.reset();
  }
}

// Takes back the line written last, if it came from this speaker and still ends the file. It works
// once per write, and also after endSession(), which leaves the last path and line in place.
bool TranscriptLogWriter::retractLast(Speaker speaker) {
  if (lastSpeaker_ != speaker || !lastURL_ || lastLine_.empty()) return false;
  std::string text = DurableFile::read(*lastURL_);
  // Changed behind our back: the end of the file is not the line we wrote.
  if (!text.ends_with(lastLine_)) return false;
  text.resize(text.size() - lastLine_.size());
  DurableFile::replace(*lastURL_, text);
  lastLine_.clear();
  lastSpeaker_.reset();
  return true;
}

void TranscriptLogWriter::rewriteHeader() {
  if (!sessionURL_ || !sessionStartedAt_) return;
  try {
    std::string text = DurableFile::read(*sessionURL_);
    // A file without a header gives length 0, so the new one is inserted in front and no line is
    // lost.
    text.replace(0, headerBlockLength(text), headerText(*sessionStartedAt_));
    DurableFile::replace(*sessionURL_, text);
  } catch (const FileError&) {
    // The header is a summary; the lines below it are already safe.
  }
}

void TranscriptLogWriter::endSession(Date stoppedAt) {
  stoppedAt_ = stoppedAt;
  // The rewrite needs both stoppedAt_ and the open session's path, so it stands between setting
  // the one and clearing the other.
  rewriteHeader();
  closeSession();
}

void TranscriptLogWriter::closeSession() {
  sessionURL_.reset();
  sessionStartedAt_.reset();
  sessionFolder_.reset();
}

// Records a further name, then updates the header and the file name. Starting from the placeholder
// alone, "Ada" replaces it and names the file; "Bo" after that makes two names, and the file
// becomes a "Multiple" one. Gives the new path, or none when the file keeps its name.
std::optional<std::filesystem::path> TranscriptLogWriter::addTavro(std::string_view name) {
  const std::string n = TranscriptPaths::sanitizedName(name);
  // The placeholder adds nothing once a real name is recorded.
  if (n == placeholder) {
    for (const auto& recorded : tavros_) {
      if (recorded != placeholder) return std::nullopt;
    }
  }
  if (tavros_.size() == 1 && tavros_.front() == placeholder && n != placeholder) {
    tavros_ = {n};
  } else {
    for (const auto& recorded : tavros_) {
      if (recorded == n) return std::nullopt;
    }
    tavros_.push_back(n);
  }
  rewriteHeader();
  if (tavros_.size() >= 2) {
    multiple_ = true;
    return renameFile("Multiple", true);
  }
  return renameFile(tavros_.front(), false);
}

std::optional<std::filesystem::path> TranscriptLogWriter::renameFile(std::string_view name,
                                                                     bool multiple) {
  if (!sessionURL_ || !sessionStartedAt_ || !sessionFolder_) return std::nullopt;
  const std::string present = sessionURL_->filename().string();
  const std::string wanted =
      TranscriptPaths::sessionFileName(name, *sessionStartedAt_, timeZone_, multiple);
  if (wanted == present) return std::nullopt;

  std::string chosen = wanted;
  if (DurableFile::exists(*sessionFolder_ / wanted)) {
    for (long long n = 2;; ++n) {
      const std::string candidate =
          TranscriptPaths::sessionFileName(name, *sessionStartedAt_, timeZone_, multiple, n);
      // The file may already carry the first number that was free. Without this test its own name
      // would count as taken, and a repeated call would move it to another number.
      if (candidate == present) return std::nullopt;
      if (!DurableFile::exists(*sessionFolder_ / candidate)) {
        chosen = candidate;
        break;
      }
    }
  }
  const std::filesystem::path moved = *sessionFolder_ / chosen;
  // The move comes before the paths change, so if it throws they keep the old name.
  DurableFile::move(*sessionURL_, moved);
  if (lastURL_ == sessionURL_) lastURL_ = moved;
  sessionURL_ = moved;
  return moved;
}

// Changes the label of chosen lines, given as stamp and body, and returns how many were found.
// With labels "A" and "B", stamp "[10:00]" and body "Hi" turn "[10:00] A: Hi" into "[10:00] B:
// Hi".
int TranscriptLogWriter::relabelLines(const std::vector<std::pair<std::string, std::string>>& lines,
                                      std::string_view oldLabel, std::string_view newLabel) {
  if (!sessionURL_ || oldLabel == newLabel || oldLabel.empty() || lines.empty()) return 0;
  std::string text = DurableFile::read(*sessionURL_);
  int changed = 0;
  for (const auto& [stamp, body] : lines) {
    // Built the way write() built it, line breaks and all.
    const std::string before =
        TranscriptPaths::singleLine(stamp + " " + std::string(oldLabel) + ": " + body) + "\n";
    const std::string after =
        TranscriptPaths::singleLine(stamp + " " + std::string(newLabel) + ": " + body) + "\n";
    const std::size_t at = text.find(before);
    if (at == std::string::npos) continue;
    // Replaced in the text at once, so a second identical pair finds the next identical line, not
    // this one.
    text.replace(at, before.size(), after);
    ++changed;
    if (lastLine_ == before) lastLine_ = after;
  }
  if (changed == 0) return 0;
  DurableFile::replace(*sessionURL_, text);
  return changed;
}

void TranscriptLogWriter::relabelAll(std::string_view oldLabel, std::string_view newLabel) {
  if (!sessionURL_ || oldLabel == newLabel || oldLabel.empty()) return;
  std::string text = DurableFile::read(*sessionURL_);
  // The closing bracket before and the colon after tie the match to the label's place, so the same
  // word alone in a sentence stays.
  const std::string before = "] " + TranscriptPaths::singleLine(oldLabel) + ": ";
  const std::string after = "] " + TranscriptPaths::singleLine(newLabel) + ": ";
  auto replaceAll = [&](std::string& in) {
    bool any = false;
    for (std::size_t at = in.find(before); at != std::string::npos;
         at = in.find(before, at + after.size())) {
      in.replace(at, before.size(), after);
      any = true;
    }
    return any;
  };
  if (!replaceAll(text)) return;
  DurableFile::replace(*sessionURL_, text);
  // Done after the file is replaced, so a failure there leaves lastLine_ as it was. Without this
  // step retractLast() would no longer recognise a relabelled last line.
  replaceAll(lastLine_);
}

}  // namespace quillory
