/*
 * Finds buttons by title, sends key events, paints shaded sample pictures, and imitates the
 * recording of a push-to-talk key. KeyRecordingStandIn is driven by the names of session calls: a
 * start sets the recording flag and then installs a watch on the key monitor, and the first event
 * that makes a key ends the recording. Installing and releasing the watch go through zero timers,
 * so the event loop has to run in between.
 */
#include "tests/ui/windows/window_test_support.h"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "session/session_state.h"

namespace quillory::testing {

// isVisibleTo() asks whether the button would show if root were shown. It therefore works on a
// root that is not on the screen and still leaves out buttons in hidden parts.
QList<QPushButton*> buttons(QWidget& root, const QString& title) {
  QList<QPushButton*> found;
  for (QPushButton* candidate : root.findChildren<QPushButton*>()) {
    if (candidate->text() == title && candidate->isVisibleTo(&root)) found.push_back(candidate);
  }
  return found;
}

// No match or several fail the test, yet the call returns: null for none, the first for several.
QPushButton* button(QWidget& root, const QString& title) {
  const auto found = buttons(root, title);
  EXPECT_EQ(found.size(), 1) << "buttons titled " << title.toStdString();
  return found.isEmpty() ? nullptr : found.front();
}

// processEvents() does not carry out deleteLater(); this does so at once, for all objects.
void flushDeletions() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

bool sendNativeKey(QObject& receiver, QEvent::Type type, unsigned nativeKeyCode, int qtKey,
                   bool autoRepeat) {
  QKeyEvent event(type, qtKey, Qt::NoModifier, nativeKeyCode, 0, 0, QString(), autoRepeat);
  // Key events start out accepted. Ignoring this one first means the result is true only if a
  // receiver accepts it.
  event.ignore();
  QCoreApplication::sendEvent(&receiver, &event);
  return event.isAccepted();
}

BitmapImage sampleBitmap(int width, int height, uint8_t red, uint8_t green, uint8_t blue) {
  BitmapImage bitmap{width, height, {}};
  bitmap.rgba.reserve(size_t(width) * size_t(height) * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Brightness rises from 0.55 at the top left to just under 1 at the bottom right, so the
      // products stay within a byte. At 160 by 120, a blue of 255 runs from 140 to 254.
      const double shade = 0.55 + 0.45 * double(x + y) / double(width + height);
      bitmap.rgba.push_back(static_cast<uint8_t>(red * shade));
      bitmap.rgba.push_back(static_cast<uint8_t>(green * shade));
      bitmap.rgba.push_back(static_cast<uint8_t>(blue * shade));
      bitmap.rgba.push_back(255);
    }
  }
  return bitmap;
}

void writePicture(const std::filesystem::path& file, int width, int height, QRgb color) {
  // save() creates no folders, so they have to exist first.
  std::filesystem::create_directories(file.parent_path());
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double shade = 0.5 + 0.5 * double(y) / double(height);
      image.setPixel(x, y,
                     qRgb(int(qRed(color) * shade), int(qGreen(color) * shade),
                          int(qBlue(color) * shade)));
    }
  }
  ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
}

// A code without an entry gives no event. Looking one up removes nothing, so repeated presses give
// the same event.
std::optional<PushToTalkEvent> ScriptedKeyTranslator::press(unsigned code) {
  auto found = presses_.find(code);
  if (found == presses_.end()) return std::nullopt;
  return found->second;
}

std::optional<PushToTalkEvent> ScriptedKeyTranslator::release(unsigned code) {
  auto found = releases_.find(code);
  if (found == releases_.end()) return std::nullopt;
  return found->second;
}

KeyRecordingStandIn::KeyRecordingStandIn(SessionState& state, ApplicationKeyMonitor& monitor)
    : state_(state), monitor_(monitor) {}

void KeyRecordingStandIn::handle(const std::string& call) {
  if (call == "stopKeyRecording") stop();
  if (call != "startKeyRecording") return;
  // A start while recording begins afresh: the old watch is released before the flag is set again.
  stop();
  state_.setIsRecordingPushToTalkKey(true);
  QTimer::singleShot(0, &state_, [this] {
    // A stop may have come before this turn, and two quick starts queue two timers; the second one
    // finds the watch in place and leaves it.
    if (!state_.isRecordingPushToTalkKey() || installation_) return;
    installation_ = monitor_.install([this](const PushToTalkEvent& event) {
      if (!state_.isRecordingPushToTalkKey()) return false;
      if (const auto key = PushToTalkKey::capture(event)) {
        // Cleared first, so an event that arrives before the watch is released gets false above
        // and cannot replace the key. An event that makes no key leaves the recording on.
        state_.setIsRecordingPushToTalkKey(false);
        state_.setPushToTalkKey(*key);
        // Released on a later turn, as the session model does: this runs inside the watch.
        QTimer::singleShot(0, &state_, [this] { installation_.reset(); });
      }
      return true;
    });
  });
}

// Works without a start as well, since resetting an empty installation does nothing.
void KeyRecordingStandIn::stop() {
  installation_.reset();
  state_.setIsRecordingPushToTalkKey(false);
}

}  // namespace quillory::testing
