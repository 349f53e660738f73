/*
 * Checks SessionState, the observable values that windows bind to, and the fake operations that
 * stand in for the session's actions in other tests. The state tests cover the launch values,
 * signals that fire on real changes, and the property layout read through Qt's meta-object. The
 * last test shows how the fake records calls, lets a test react to them and holds completions
 * until they are released.
 */
#include "session/session_state.h"

#include <gtest/gtest.h>

#include <QMetaProperty>
#include <set>
#include <string>

#include "tests/support/session/fake_session_operations.h"

namespace quillory {
namespace {

TEST(SessionState, StartsFromTheFirstLaunchValues) {
  SessionState state;
  EXPECT_EQ(state.status(), "Choose the tavro app, then start.");
  EXPECT_EQ(state.tavroChoice(), "auto");
  EXPECT_TRUE(state.pushToTalkEnabled());
  EXPECT_EQ(state.pushToTalkKey(), PushToTalkKey::defaultKey());
  EXPECT_EQ(state.tavroColor().hexString(), "#FF9EC7");
  EXPECT_EQ(state.userColor().hexString(), "#7FC8FF");
  EXPECT_EQ(state.captionBackground().hexString(), "#142433");
  EXPECT_DOUBLE_EQ(state.transcriptFontSize(), 13.0);
  EXPECT_TRUE(state.autoScrollTranscript());
  EXPECT_FALSE(state.isCapturing());
  EXPECT_FALSE(state.selectedBundleID().has_value());
  EXPECT_TRUE(state.lines().empty());
}

TEST(SessionState, NotifiesOnlyWhenAValueChanges) {
  SessionState state;
  int statusChanges = 0;
  int lineChanges = 0;
  QObject::connect(&state, &SessionState::statusChanged, [&] { ++statusChanges; });
  QObject::connect(&state, &SessionState::linesChanged, [&] { ++lineChanges; });

  state.setStatus("Listening.");
  state.setStatus("Listening.");
  DisplayLine line;
  line.body = "hello";
  state.setLines({line});
  // An equal list must stay silent. The third call differs just in isPartial, which has to count
  // as a change, so three calls give two signals.
  state.setLines({line});
  line.isPartial = true;
  state.setLines({line});

  EXPECT_EQ(statusChanges, 1);
  EXPECT_EQ(lineChanges, 2);
  EXPECT_EQ(state.lines().front().body, "hello");
}

// Windows bind through the meta-object: every field must be a readable, writable property
// with its own change signal.
TEST(SessionState, EveryFieldIsAPropertyWithItsOwnSignal) {
  SessionState state;
  const QMetaObject* meta = state.metaObject();
  // Without this the loop below would pass on a class that declares no properties at all.
  ASSERT_GT(meta->propertyCount(), meta->propertyOffset());
  std::set<std::string> notifySignals;
  // Starts at the offset to skip what QObject itself declares, such as objectName.
  for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
    const QMetaProperty property = meta->property(i);
    SCOPED_TRACE(property.name());
    EXPECT_TRUE(property.isReadable());
    EXPECT_TRUE(property.isWritable());
    ASSERT_TRUE(property.hasNotifySignal());
    const std::string signal = property.notifySignal().name().toStdString();
    // Ties the names together: `status` must notify through `statusChanged`.
    EXPECT_EQ(signal, std::string(property.name()) + "Changed");
    // insert() reports false for a name already in the set, which reveals two properties sharing a
    // signal.
    EXPECT_TRUE(notifySignals.insert(signal).second);
  }
}

TEST(FakeSessionOperations, RecordsCallsAndHoldsCompletionsWhenAsked) {
  testing::FakeSessionOperations operations;
  SessionState state;
  // Lets the test play the model's part, changing the state at the moment the call is made.
  operations.onCall = [&](const std::string& call) {
    if (call == "start") state.setIsBusy(true);
  };
  operations.holdCompletions = true;
  bool started = false;

  operations.start([&] { started = true; });
  operations.chooseTavro("auto");
  operations.setTranscriptFontSize(15);
  operations.openPrivacySettings(PrivacyPane::microphone);

  EXPECT_TRUE(state.isBusy());
  // The call is recorded and onCall has run, yet its completion waits for completeHeld().
  EXPECT_FALSE(started);
  operations.completeHeld();
  EXPECT_TRUE(started);
  EXPECT_EQ(operations.calls,
            (std::vector<std::string>{"start", "chooseTavro auto", "setTranscriptFontSize 15",
                                      "openPrivacySettings microphone"}));
  // Counts by the operation's name, without the argument recorded after it.
  EXPECT_EQ(operations.count("chooseTavro"), 1);
}

}  // namespace
}  // namespace quillory
