#pragma once

#include <string>

#include "platform/speech/sphinx_model.h"
#include "session/services/permissions.h"

namespace quillory {

// What each permission means on this desktop, probed afresh at every question: Screen
// Recording is an X display with the Composite extension; Microphone a sound server with a
// real input source; Speech Recognition the recognizer's model files. Nothing here is ever
// undecided, so nothing asks the user: a request only answers.
class DesktopPermissions final : public Permissions {
 public:
  explicit DesktopPermissions(SphinxModel speechModel = SphinxModel::standard(),
                              std::string displayName = "");

  bool screenCaptureAllowed() override;
  void requestScreenCapture() override {}
  Status microphone() override;
  Status speechRecognition() override;
  void requestMicrophone(std::function<void()> answered) override;
  void requestSpeechRecognition(std::function<void()> answered) override;

 private:
  SphinxModel speechModel_;
  std::string displayName_;
};

}  // namespace quillory
