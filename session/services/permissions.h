#pragma once

#include <functional>

namespace quillory {

// The system permissions the session needs, as the platform answers for them: Screen
// Recording (the tavro app's audio), Microphone and Speech Recognition. (Input Monitoring is
// the push-to-talk monitor's InputMonitoring.) Called on the main thread.
class Permissions {
 public:
  enum class Status { notDetermined, denied, authorized };

  virtual ~Permissions() = default;

  virtual bool screenCaptureAllowed() = 0;
  // Asks the system for screen capture; its answer is not used.
  virtual void requestScreenCapture() = 0;
  virtual Status microphone() = 0;
  virtual Status speechRecognition() = 0;
  // Ask the user while the permission is undecided; `answered` runs once they did, on a thread
  // of the platform's choosing.
  virtual void requestMicrophone(std::function<void()> answered) = 0;
  virtual void requestSpeechRecognition(std::function<void()> answered) = 0;
};

}  // namespace quillory
