/*
 * Checks which signing keys count as usable, how strictly Base64 is decoded, and how
 * UpdateCheckModel passes on an updater's state. The model tests report states by hand through
 * FakeUpdater and run ManualScheduler themselves, so a report reaches the model only at
 * runPending().
 */
#include <gtest/gtest.h>

#include "core/support/base64.h"
#include "runtime/manual_scheduler.h"
#include "tests/ui/ui_test_support.h"
#include "ui/updates/update_check_model.h"
#include "ui/updates/update_signing_key.h"
#include "ui/updates/updater.h"

namespace quillory {
namespace {

// Base64 of 32, 31 and 33 bytes.
const std::string key32 = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
// All three texts are 44 characters long, because 31, 32 and 33 bytes each need 11 groups of four.
// Only the decoded length tells them apart.
const std::string key31 = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg==";
const std::string key33 = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8g";

TEST(UpdateSigningKey, Usable) {
  struct Case {
    const char* name;
    std::string key;
    bool usable;
  };
  // White space is dropped at the ends but not inside. Cutting key32 to 43 characters removes just
  // its single "=".
  const std::vector<Case> cases = {
      {"32 bytes", key32, true},
      {"surrounding spaces", "  " + key32 + " ", true},
      {"trailing newline", key32 + "\n", true},
      {"empty", "", false},
      {"only white space", " \n\t ", false},
      {"the placeholder", "UNSET", false},
      {"the placeholder with spaces", " UNSET\n", false},
      {"not Base64", "not a key at all, not even close!!!!!!!!!!!!", false},
      {"31 bytes", key31, false},
      {"33 bytes", key33, false},
      {"padding missing", key32.substr(0, 43), false},
      {"a space inside is not skipped", key32.substr(0, 20) + " " + key32.substr(20), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UpdateSigningKey::isUsable(c.key), c.usable);
  }
}

TEST(Base64, DecodesStrictly) {
  EXPECT_EQ(Base64::decode(""), std::vector<uint8_t>{});
  EXPECT_EQ(Base64::decode("TWE="), (std::vector<uint8_t>{'M', 'a'}));
  EXPECT_EQ(Base64::decode("TQ=="), (std::vector<uint8_t>{'M'}));
  EXPECT_EQ(Base64::decode("TWFu"), (std::vector<uint8_t>{'M', 'a', 'n'}));
  // The values 62, 63, 62, 63 join to the bits 11111011 11111111 10111111.
  EXPECT_EQ(Base64::decode("+/+/"), (std::vector<uint8_t>{0xfb, 0xff, 0xbf}));
  // Refused in turn: an incomplete group, data after "=" within a group, a group after the
  // padding, three "=", and the "-" of the URL alphabet.
  EXPECT_FALSE(Base64::decode("TWE"));
  EXPECT_FALSE(Base64::decode("T=E="));
  EXPECT_FALSE(Base64::decode("TQ==TWFu"));
  EXPECT_FALSE(Base64::decode("T==="));
  EXPECT_FALSE(Base64::decode("TW-u"));
}


TEST(UpdateCheckModel, TakesTheFirstStateThenFollowsOnTheMainThread) {
  ManualScheduler main;
  FakeUpdater updater;
  updater.canCheck = false;
  UpdateCheckModel model(updater, main);
  EXPECT_FALSE(model.canCheck());
  std::vector<bool> changes;
  model.onChange = [&](bool state) { changes.push_back(state); };

  updater.report(true);
  EXPECT_FALSE(model.canCheck());  // not before the main thread runs
  main.runPending();
  EXPECT_TRUE(model.canCheck());
  updater.report(false);
  main.runPending();
  EXPECT_FALSE(model.canCheck());
  // The state taken at construction is not a change, so just the two reports appear.
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST(UpdateCheckModel, NoticesAfterTheModelIsGoneDoNothing) {
  ManualScheduler main;
  FakeUpdater updater;
  {
    UpdateCheckModel model(updater, main);
    // Queued while the model lives and still pending when it is destroyed; running it afterwards
    // must not reach the model. The second report finds no model and must queue nothing.
    updater.report(false);
  }
  main.runPending();
  updater.report(true);
  EXPECT_EQ(main.pendingCount(), 0u);
}

}  // namespace
}  // namespace quillory
