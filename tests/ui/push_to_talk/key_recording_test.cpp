#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "session/session_state.h"
#include "tests/support/session/fake_session_operations.h"
#include "tests/ui/ui_test_support.h"
#include "tests/ui/windows/window_test_support.h"
#include "ui/push_to_talk/application_key_monitor.h"
#include "ui/push_to_talk/push_to_talk_key_control.h"

namespace quillory {
namespace {

using PushToTalkEvents::FlagsChanged;
using PushToTalkEvents::KeyDown;
using PushToTalkEvents::KeyUp;
using quillory::testing::ScriptedKeyTranslator;
using quillory::testing::sendNativeKey;

// Native codes of the scripted keyboard.
constexpr unsigned rightSuper = 134;
constexpr unsigned leftSuper = 133;
constexpr unsigned letterA = 38;
constexpr unsigned mediaKey = 172;
// Both Super keys carry the general command flag; the device flag and the key code, 54 or 55, tell
// right from left.
constexpr uint64_t rightSuperFlags = PushToTalkFlags::command | PushToTalkFlags::deviceRightCommand;
constexpr uint64_t leftSuperFlags = PushToTalkFlags::command | PushToTalkFlags::deviceLeftCommand;

// The first map is for presses, the second for releases. A modifier gives FlagsChanged both ways,
// with flags 0 when it goes up. The media key is in neither map, so it has no translation.
std::unique_ptr<NativeKeyTranslator> scriptedKeyboard() {
  return std::make_unique<ScriptedKeyTranslator>(
      std::map<unsigned, PushToTalkEvent>{{rightSuper, FlagsChanged{54, rightSuperFlags}},
                                          {leftSuper, FlagsChanged{55, leftSuperFlags}},
                                          {letterA, KeyDown{0, false}}},
      std::map<unsigned, PushToTalkEvent>{{rightSuper, FlagsChanged{54, 0}},
                                          {leftSuper, FlagsChanged{55, 0}},
                                          {letterA, KeyUp{0}}});
}

class KeyRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uiApplication();
    operations.onCall = [this](const std::string& call) { recording.handle(call); };
    control = std::make_unique<PushToTalkKeyControl>(state, operations);
    control->show();
  }
  QLabel* keyLabel() { return control->findChild<QLabel*>("pushToTalkKey"); }
  QPushButton* recordButton() { return control->findChild<QPushButton*>("recordKey"); }
  // Returns once the watch is running, since a key sent earlier would not be recorded. A failed
  // ASSERT here leaves only this helper, not the calling test.
  void startRecording() {
    recordButton()->click();
    ASSERT_TRUE(runUntil([this] { return recording.watching(); }));
  }

  SessionState state;
  quillory::testing::FakeSessionOperations operations;
  ApplicationKeyMonitor monitor{scriptedKeyboard};
  quillory::testing::KeyRecordingStandIn recording{state, monitor};
  std::unique_ptr<PushToTalkKeyControl> control;
};

TEST_F(KeyRecordingTest, RecordShowsThePromptAndCancelKeepsTheKey) {
  EXPECT_EQ(keyLabel()->text(), "Right Super");
  EXPECT_EQ(recordButton()->text(), QString::fromUtf8("Record key\u2026"));
  EXPECT_EQ(recordButton()->toolTip(), recordButton()->text());
  recordButton()->click();
  EXPECT_EQ(operations.last(), "startKeyRecording");
  EXPECT_EQ(keyLabel()->text(), QString::fromUtf8("Press a key\u2026"));
  // The spoken name leaves out the ellipsis that is shown on screen.
  EXPECT_EQ(keyLabel()->accessibleName(), "Press a key");
  EXPECT_EQ(recordButton()->text(), "Cancel");

  recordButton()->click();
  EXPECT_EQ(operations.last(), "stopKeyRecording");
  EXPECT_EQ(keyLabel()->text(), "Right Super");
  EXPECT_EQ(state.pushToTalkKey(), PushToTalkKey::defaultKey());
}

TEST_F(KeyRecordingTest, RightAndLeftSuperAreRecordedAsDifferentKeys) {
  // Starts from an ordinary key, so the recording of Left Super has to change both the state and
  // the label.
  state.setPushToTalkKey(PushToTalkKey{PushToTalkKey::Kind::key, 49});
  startRecording();
  EXPECT_TRUE(sendNativeKey(*recordButton(), QEvent::KeyPress, leftSuper, Qt::Key_Super_L));
  EXPECT_EQ(state.pushToTalkKey(), (PushToTalkKey{PushToTalkKey::Kind::modifier, 55}));
  EXPECT_EQ(keyLabel()->text(), "Left Super");
  EXPECT_FALSE(state.isRecordingPushToTalkKey());
  // The recording flag drops with the key press, but the watch ends later. Without this wait the
  // next startRecording could take the old watch for the new one.
  ASSERT_TRUE(runUntil([this] { return !recording.watching(); }));
  sendNativeKey(*recordButton(), QEvent::KeyRelease, leftSuper, Qt::Key_Super_L);

  startRecording();
  EXPECT_TRUE(sendNativeKey(*recordButton(), QEvent::KeyPress, rightSuper, Qt::Key_Super_R));
  EXPECT_EQ(state.pushToTalkKey(), PushToTalkKey::defaultKey());
  EXPECT_EQ(keyLabel()->text(), "Right Super");
}

TEST_F(KeyRecordingTest, WhileRecordingNoKeyReachesAWindowOrAShortcut) {
  QLineEdit field;
  field.show();
  QAction shortcut(&field);
  // The shortcut uses the same letter that is recorded below, so a leaked press would show either
  // as a trigger or as text in the field.
  shortcut.setShortcut(QKeySequence(Qt::Key_A));
  field.addAction(&shortcut);
  int triggered = 0;
  QObject::connect(&shortcut, &QAction::triggered, [&] { ++triggered; });
  startRecording();

  // A modifier going up records nothing; the next one down does, and is taken.
  EXPECT_TRUE(sendNativeKey(field, QEvent::KeyRelease, rightSuper, Qt::Key_Super_R));
  EXPECT_TRUE(state.isRecordingPushToTalkKey());
  // A key without a code here gives no key, but still never reaches the field.
  EXPECT_TRUE(sendNativeKey(field, QEvent::KeyPress, mediaKey, Qt::Key_VolumeUp));
  // A shortcut override is taken, so the press cannot become a menu command.
  EXPECT_TRUE(sendNativeKey(field, QEvent::ShortcutOverride, letterA, Qt::Key_A));
  // An automatic repeat is no key either.
  EXPECT_TRUE(sendNativeKey(field, QEvent::KeyPress, letterA, Qt::Key_A, true));
  // None of the four events so far may end the recording or leave text in the field.
  EXPECT_TRUE(state.isRecordingPushToTalkKey());
  EXPECT_TRUE(field.text().isEmpty());

  EXPECT_TRUE(sendNativeKey(field, QEvent::KeyPress, letterA, Qt::Key_A));
  // Code 0 is the scripted code of the letter A, a real key and not a sign of "no key".
  EXPECT_EQ(state.pushToTalkKey(), (PushToTalkKey{PushToTalkKey::Kind::key, 0}));
  EXPECT_EQ(keyLabel()->text(), "A");
  EXPECT_TRUE(field.text().isEmpty());
  EXPECT_EQ(triggered, 0);

  // Once recording is over, keys go to the windows again.
  ASSERT_TRUE(runUntil([this] { return !recording.watching(); }));
  QKeyEvent typed(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
  QCoreApplication::sendEvent(&field, &typed);
  EXPECT_EQ(field.text(), "b");
}

TEST_F(KeyRecordingTest, AStopBeforeTheWatchBeginsKeepsItOut) {
  recordButton()->click();
  // The start is still waiting for its turn of the event loop, so the cancel comes before there is
  // a watch to remove.
  recordButton()->click();  // Cancel on the same turn
  // Gives a late start time to show itself; checking at once would pass even if the watch were
  // still to come.
  settle(20);
  EXPECT_FALSE(recording.watching());
  QLineEdit field;
  QKeyEvent typed(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
  QCoreApplication::sendEvent(&field, &typed);
  EXPECT_EQ(field.text(), "b");
}

TEST(ApplicationKeyMonitor, AHandlerThatDeclinesLetsTheKeyThroughAndRemovalEndsTheWatch) {
  uiApplication();
  ApplicationKeyMonitor monitor(scriptedKeyboard);
  std::vector<PushToTalkEvent> seen;
  // Returning false declines the key, so the field below still receives it. The returned handle
  // keeps the watch alive.
  auto watch = monitor.install([&](const PushToTalkEvent& event) {
    seen.push_back(event);
    return false;
  });
  QLineEdit field;
  // The scan code lets the scripted keyboard translate the event, while the text "a" is what the
  // field inserts.
  QKeyEvent typed(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, letterA, 0, 0, "a");
  QCoreApplication::sendEvent(&field, &typed);
  EXPECT_EQ(field.text(), "a");
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), PushToTalkEvent(KeyDown{0, false}));
  // Releases of ordinary keys are not watched.
  seen.clear();
  sendNativeKey(field, QEvent::KeyRelease, letterA, Qt::Key_A);
  EXPECT_TRUE(seen.empty());

  // Dropping the handle ends the watch. The scripted keyboard does translate a Right Super press,
  // so an empty list shows that the handler was not called.
  watch.reset();
  sendNativeKey(field, QEvent::KeyPress, rightSuper, Qt::Key_Super_R);
  EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace quillory
