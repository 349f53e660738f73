/*
 * Holds the rules for the add form's draft and the message line, without touching widgets or the
 * session. Opening the form resets the draft, and the answers to captures and saves then change
 * the picture, the message or the `adding` flag. Errors come in as optional text, where no value
 * means success.
 */
#include "ui/tavros/tavros_sheet_model.h"

#include "identification/tavro_library.h"

namespace quillory {

std::string_view TavrosSheetModel::captureMessage(bool isCapturing) {
  return isCapturing ? noFrameMessage : noSessionMessage;
}

void TavrosSheetModel::prepareAddForm(std::optional<BitmapImage> pending,
                                      const CaptionColor& tavroColor, bool isCapturing) {
  draftName.clear();
  draftPronoun = TavroPronoun::they;
  draftColor = tavroColor;
  draftImage = std::move(pending);
  // The test reads draftImage, not `pending`: an optional that was moved from still reports a
  // value.
  message = draftImage ? std::string() : std::string(captureMessage(isCapturing));
  adding = true;
}

void TavrosSheetModel::startAdding(const CaptionColor& tavroColor) {
  draftName.clear();
  draftPronoun = TavroPronoun::they;
  draftColor = tavroColor;
  draftImage.reset();
  message.clear();
  adding = true;
}

bool TavrosSheetModel::canSave() const {
  return draftImage.has_value() && !TavroLibrary::normalizedName(draftName).empty();
}

void TavrosSheetModel::saved(const std::optional<std::string>& error) {
  if (error) {
    // `adding` and the draft stay as they are, so the form remains open for another try.
    message = *error;
    return;
  }
  adding = false;
  message.clear();
}

void TavrosSheetModel::captured(std::optional<BitmapImage> image, bool isCapturing) {
  if (image) {
    draftImage = std::move(image);
    message.clear();
  } else {
    // A failed capture keeps the picture taken earlier, so the draft can still be saved.
    message = captureMessage(isCapturing);
  }
}

void TavrosSheetModel::profileSnapshotAdded(const std::optional<std::string>& error) {
  // Success clears whatever message an earlier attempt left.
  message = error.value_or(std::string());
}

void TavrosSheetModel::profileSnapshotMissing(bool isCapturing) {
  message = captureMessage(isCapturing);
}

CaptionColor profileColor(const TavroProfile& profile, const CaptionColor& tavroColor) {
  return CaptionColor::fromHex(profile.colorHex).value_or(tavroColor);
}

}  // namespace quillory
