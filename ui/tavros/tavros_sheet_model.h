#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "capture/audio/bitmap_image.h"
#include "core/appearance/caption_color.h"
#include "core/appearance/tavro_profile.h"

namespace quillory {

// The tavros sheet's own state: whether the add form shows, the draft of a new profile and the
// one message line. Everything else is the session model's.
class TavrosSheetModel {
 public:
  static constexpr std::string_view noSessionMessage =
      "Start a caption session first, then capture a snapshot.";
  static constexpr std::string_view noFrameMessage =
      "No tavro frame yet. Leave the session running and try again.";
  // Why no picture of the tavro app's window could be had.
  static std::string_view captureMessage(bool isCapturing);

  bool adding = false;
  std::string draftName;
  TavroPronoun draftPronoun = TavroPronoun::they;
  CaptionColor draftColor = CaptionColor::defaultTavro();
  std::optional<BitmapImage> draftImage;
  std::string message;

  // The session model asked for the add form, with the snapshot it took (none when it could
  // not take one). The caller then clears the model's pending snapshot and request.
  void prepareAddForm(std::optional<BitmapImage> pending, const CaptionColor& tavroColor,
                      bool isCapturing);
  // "Add tavro…": an empty draft.
  void startAdding(const CaptionColor& tavroColor);
  // "Cancel": back to the list; the draft and the message stay.
  void cancel() { adding = false; }
  // "Save" needs a name that is not only white space, and a snapshot.
  bool canSave() const;
  // The session model's answer to the save: none, or the text to show.
  void saved(const std::optional<std::string>& error);
  // "Capture snapshot" came back.
  void captured(std::optional<BitmapImage> image, bool isCapturing);
  // A profile's "Add snapshot" came back: the answer of adding it, or no picture.
  void profileSnapshotAdded(const std::optional<std::string>& error);
  void profileSnapshotMissing(bool isCapturing);
};

// The colour a profile is shown in: its own, or the default tavro colour when its text is not a
// colour.
CaptionColor profileColor(const TavroProfile& profile, const CaptionColor& tavroColor);

}  // namespace quillory
