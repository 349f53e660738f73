#include "platform/x11/x11_native_key_translator.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>

#include "tests/support/qt/qt_test_loop.h"
#include "ui/push_to_talk/application_key_monitor.h"

namespace quillory {
namespace {

// X keycodes (evdev) of the keys pressed below.
constexpr unsigned superR = 134;
constexpr unsigned superL = 133;
constexpr unsigned altR = 108;
constexpr unsigned letterA = 38;

class RecordedKeys : public ::testing::Test {
 protected:
  void SetUp() override { ensureCoreApplication(); }

  // What the recorder keeps of a key pressed and released while a watch is installed, as Qt's
  // X11 key events carry it: the X keycode.
  std::optional<PushToTalkKey> record(unsigned xKeycode) {
    ApplicationKeyMonitor monitor(x11::makeNativeKeyTranslator);
    std::optional<PushToTalkKey> recorded;
    auto watch = monitor.install([&](const PushToTalkEvent& event) {
      if (!recorded) recorded = PushToTalkKey::capture(event);
      return true;
    });
    QObject window;
    for (auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent event(type, Qt::Key_unknown, Qt::NoModifier, xKeycode, 0, 0);
      QCoreApplication::sendEvent(&window, &event);
    }
    return recorded;
  }
};

TEST_F(RecordedKeys, RightAndLeftSuperAreDifferentKeys) {
  using Kind = PushToTalkKey::Kind;
  const auto right = record(superR);
  const auto left = record(superL);
  ASSERT_TRUE(right && left);
  EXPECT_EQ(*right, PushToTalkKey::defaultKey());
  EXPECT_EQ(right->displayLabel(), "Right Super");
  EXPECT_EQ(*left, (PushToTalkKey{Kind::modifier, 55}));
  EXPECT_EQ(left->displayLabel(), "Left Super");
  EXPECT_EQ(record(altR), (PushToTalkKey{Kind::modifier, 61}));
  EXPECT_EQ(record(letterA), (PushToTalkKey{Kind::key, 0}));
  EXPECT_EQ(record(letterA)->displayLabel(), "A");
}

TEST_F(RecordedKeys, EachTranslatorKeepsItsOwnHeldKeys) {
  auto first = x11::makeNativeKeyTranslator();
  auto second = x11::makeNativeKeyTranslator();
  ASSERT_TRUE(first->press(superR).has_value());
  // Held in the first only: a press in the second is a fresh press, not a repeat.
  EXPECT_EQ(second->press(superR),
            std::optional<PushToTalkEvent>(PushToTalkEvents::FlagsChanged{
                54, PushToTalkFlags::command | PushToTalkFlags::deviceRightCommand}));
  EXPECT_EQ(first->press(superR), std::nullopt);
}

}  // namespace
}  // namespace quillory
