#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "capture/audio/app_audio_capturer.h"
#include "capture/audio/bitmap_image.h"
#include "core/appearance/caption_color.h"
#include "core/caption/display_line.h"
#include "core/support/date.h"

namespace quillory {

class TranscriptLogWriter;

// The fields of TavroIdentification that the windows show; the host republishes one when it
// changes.
enum class TavroPublished {
  profiles,
  tavroChoice,
  tavroUnknown,
  tavroNotice,
  snapshotSuggestion,
  activeProfile,  // id, name, colour and pronoun
};

// What tavro identification needs of the session it runs in: the session model implements it.
// Everything is called on the main thread.
class TavroIdentificationHost {
 public:
  virtual ~TavroIdentificationHost() = default;

  // The session: a caption session runs; a Stop is under way; the chosen app.
  virtual bool isCapturing() const = 0;
  virtual bool isStopping() const = 0;
  virtual std::optional<std::string> selectedBundleID() const = 0;

  // Names and colours.
  virtual std::string tavroName() const = 0;
  virtual CaptionColor tavroColor() const = 0;
  // Sets the tavro's name; a detected name is not taken for one the user typed.
  virtual void adoptTavroName(const std::string& name, bool detected) = 0;
  // The last tavro name the user typed, and forgetting it once a profile carries it.
  virtual std::string manualTavroName() const = 0;
  virtual void forgetManualTavroName() = 0;

  // The committed lines, in display order; relabelling rewrites their labels and stamps.
  virtual std::vector<DisplayLine>& committedLines() = 0;
  // The tavro's next words start a new line.
  virtual void sealTavroLine() = 0;
  // Commits the tavro's open hypothesis now, under the identity the lines get at this moment.
  virtual void commitTavroHypothesis() = 0;
  // Rebuilds the shown lines from the committed ones and the live partials.
  virtual void refreshLines() = 0;
  // "HH:mm:ss" in the session's time zone.
  virtual std::string displayTime(Date date) const = 0;

  // The session's transcript, and telling it the tavro's name (it may rename the file).
  virtual TranscriptLogWriter& transcript() = 0;
  virtual void renameTranscriptForTavro(const std::string& name) = 0;

  // The capture stream's latest picture when it is at most maxAge seconds old.
  virtual std::optional<StreamFrame> latestStreamFrame(double maxAge) const = 0;

  // Opens the tavros sheet with its add form, starting from the picture.
  virtual void presentAddTavroForm(std::optional<BitmapImage> picture) = 0;
  // The file manager: a folder opened, or an item shown selected.
  virtual void openFolder(const std::filesystem::path& folder) = 0;
  virtual void revealFile(const std::filesystem::path& item) = 0;

  // A diagnostic line, through the rate limiter.
  virtual void log(const std::string& line) = 0;
  // A shown field changed.
  virtual void published(TavroPublished field) = 0;
};

}  // namespace quillory
