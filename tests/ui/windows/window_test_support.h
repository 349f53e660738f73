#pragma once

#include <QEvent>
#include <QList>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "capture/audio/bitmap_image.h"
#include "core/control/push_to_talk_key.h"
#include "ui/push_to_talk/application_key_monitor.h"
#include "ui/push_to_talk/native_key_translator.h"

class QAbstractButton;
class QPushButton;

namespace quillory {

class SessionState;

namespace testing {

class FakeSessionOperations;

// The visible button of `root` with that title; fails the test when there is none or several.
QPushButton* button(QWidget& root, const QString& title);
// The visible buttons of `root` with that title.
QList<QPushButton*> buttons(QWidget& root, const QString& title);
// Widgets taken away with deleteLater are gone once this returns.
void flushDeletions();
// A key event as the desktop delivers it, with its native key code; true when a filter or the
// receiver took it.
bool sendNativeKey(QObject& receiver, QEvent::Type type, unsigned nativeKeyCode,
                   int qtKey = Qt::Key_unknown, bool autoRepeat = false);

BitmapImage sampleBitmap(int width, int height, uint8_t red, uint8_t green, uint8_t blue);
// A picture file with a gradient, for snapshot files.
void writePicture(const std::filesystem::path& file, int width, int height, QRgb color);

// Native key codes mapped to the events of the push-to-talk model, as a stand-in for the
// platform's translator.
class ScriptedKeyTranslator final : public NativeKeyTranslator {
 public:
  explicit ScriptedKeyTranslator(std::map<unsigned, PushToTalkEvent> presses,
                                 std::map<unsigned, PushToTalkEvent> releases = {})
      : presses_(std::move(presses)), releases_(std::move(releases)) {}
  std::optional<PushToTalkEvent> press(unsigned code) override;
  std::optional<PushToTalkEvent> release(unsigned code) override;

 private:
  std::map<unsigned, PushToTalkEvent> presses_;
  std::map<unsigned, PushToTalkEvent> releases_;
};

// What the session model does when the key control starts and stops recording: it sets
// isRecordingPushToTalkKey, installs a watch on the application's key events one turn later,
// and stores the first key the recorder captures.
class KeyRecordingStandIn {
 public:
  KeyRecordingStandIn(SessionState& state, ApplicationKeyMonitor& monitor);
  // Runs the session's part of one recorded call ("startKeyRecording" and the like).
  void handle(const std::string& call);
  bool watching() const { return installation_ != nullptr; }

 private:
  void stop();

  SessionState& state_;
  ApplicationKeyMonitor& monitor_;
  std::unique_ptr<ApplicationKeyMonitor::Installation> installation_;
};

}  // namespace testing
}  // namespace quillory
