/*
 * Operates the custom words sheet through its real widgets and checks both the session state and
 * the rows on show. The sheet sends named operations, the fixture's onCall applies them to the
 * state as the session would, and the sheet redraws from that state. onCall and the presented flag
 * are therefore set before the sheet is built.
 */
#include "ui/custom_words/custom_words_sheet.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/caption/custom_vocabulary.h"
#include "session/session_state.h"
#include "tests/support/session/fake_session_operations.h"
#include "tests/ui/ui_test_support.h"
#include "tests/ui/windows/window_test_support.h"

namespace quillory {
namespace {

using quillory::testing::button;

class CustomWordsSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uiApplication();
    // What the session model does with the list.
    operations.onCall = [this](const std::string& call) {
      if (call == "addCustomWord") {
        // A draft that cleans to nothing returns early and is left untouched. Otherwise the word
        // joins the list and the draft is emptied, which also clears the text field.
        const std::string word = CustomVocabulary::clean(state.customWordDraft());
        if (word.empty()) return;
        auto words = state.customWords();
        words.push_back(word);
        state.setCustomWords(CustomVocabulary::merged(words, {}));
        state.setCustomWordDraft("");
      } else if (call.starts_with("removeCustomWord ")) {
        // The prefix with its space is 17 characters, and the rest is the word, which may itself
        // contain spaces. The comparison ignores case, so one request can remove several entries.
        const QString word = QString::fromStdString(call.substr(17));
        auto words = state.customWords();
        std::erase_if(words, [&](const std::string& listed) {
          return QString::fromStdString(listed).compare(word, Qt::CaseInsensitive) == 0;
        });
        state.setCustomWords(words);
      }
    };
    state.setCustomWordsPresented(true);
    sheet = std::make_unique<CustomWordsSheet>(state, operations);
    sheet->show();
  }
  QLineEdit* draft() { return sheet->findChild<QLineEdit*>("customWordDraft"); }
  QStringList shownWords() {
    // Rows that were taken off the sheet may still await deletion, and findChildren() would return
    // them, so pending deletions are carried out first.
    quillory::testing::flushDeletions();
    QStringList words;
    for (QLabel* label : sheet->findChildren<QLabel*>("word")) words << label->text();
    return words;
  }
  bool emptyLineShown() {
    quillory::testing::flushDeletions();
    return sheet->findChild<QLabel*>("noCustomWords") != nullptr;
  }

  SessionState state;
  quillory::testing::FakeSessionOperations operations;
  std::unique_ptr<CustomWordsSheet> sheet;
};

TEST_F(CustomWordsSheetTest, AddIsOnlyForADraftWithAWord) {
  QPushButton* add = button(*sheet, "Add");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(draft()->placeholderText(), "Add a word");
  EXPECT_FALSE(add->isEnabled());
  for (const char* typed : {"   ", " : :"}) {
    SCOPED_TRACE(typed);
    draft()->clear();
    QTest::keyClicks(draft(), typed);
    EXPECT_EQ(state.customWordDraft(), typed);
    EXPECT_FALSE(add->isEnabled());
  }
  // Return in such a field adds nothing and leaves it as it is.
  QTest::keyClick(draft(), Qt::Key_Return);
  // Return sends the operation even though the button is disabled. It is the session's cleaning
  // that rejects the draft, so the count is 1 while the list stays empty.
  EXPECT_EQ(operations.count("addCustomWord"), 1);
  EXPECT_EQ(state.customWordDraft(), " : :");
  EXPECT_TRUE(state.customWords().empty());

  draft()->clear();
  QTest::keyClicks(draft(), "  Mira   Vale ");
  EXPECT_TRUE(add->isEnabled());
  add->click();
  EXPECT_EQ(shownWords(), QStringList{"Mira Vale"});
  EXPECT_TRUE(draft()->text().isEmpty());
  EXPECT_FALSE(add->isEnabled());
}

TEST_F(CustomWordsSheetTest, ReturnAddsTheWordAndKeepsTheSheetOpen) {
  // In a dialog, Return can also trigger the default button. The counter shows that a Return typed
  // into the field does not close the sheet as well.
  int finished = 0;
  QObject::connect(sheet.get(), &QDialog::finished, [&] { ++finished; });
  QTest::keyClicks(draft(), "Quillon");
  QTest::keyClick(draft(), Qt::Key_Return);
  EXPECT_EQ(state.customWords(), std::vector<std::string>{"Quillon"});
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(finished, 0);
  EXPECT_TRUE(state.customWordsPresented());

  // Outside the field, Return is "Done".
  QTest::keyClick(sheet.get(), Qt::Key_Return);
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(state.customWordsPresented());
}

TEST_F(CustomWordsSheetTest, DeleteRestoreAndTheEmptyList) {
  state.setCustomWords({"abc", "Zed", "Abc"});
  EXPECT_EQ(shownWords(), (QStringList{"abc", "Zed", "Abc"}));
  auto deletes = sheet->findChildren<QPushButton*>("deleteWord");
  ASSERT_EQ(deletes.size(), 3);
  // Deleting "Abc" also removes "abc", since removal ignores case, and only "Zed" remains. The
  // shownWords() call that follows flushes the old rows, so the next findChild() finds the button
  // that belongs to "Zed".
  deletes.back()->click();
  EXPECT_EQ(operations.last(), "removeCustomWord Abc");
  EXPECT_EQ(shownWords(), QStringList{"Zed"});
  EXPECT_FALSE(emptyLineShown());

  sheet->findChild<QPushButton*>("deleteWord")->click();
  EXPECT_TRUE(shownWords().isEmpty());
  EXPECT_TRUE(emptyLineShown());

  button(*sheet, "Restore defaults")->click();
  // onCall has no branch for saveCustomWords, so the sheet itself must have put the built-in words
  // into the state before asking for the save.
  EXPECT_EQ(state.customWords(), CustomVocabulary::builtInWords());
  EXPECT_EQ(operations.last(), "saveCustomWords");
  EXPECT_EQ(shownWords().size(), 9);
  EXPECT_FALSE(emptyLineShown());
}

TEST_F(CustomWordsSheetTest, EveryWayOfClosingClearsTheFlag) {
  button(*sheet, "Done")->click();
  EXPECT_FALSE(state.customWordsPresented());

  // The flag is raised again and a new sheet built for each way of closing. Otherwise it would
  // still be false from the previous one and the check would prove nothing.
  state.setCustomWordsPresented(true);
  sheet = std::make_unique<CustomWordsSheet>(state, operations);
  sheet->show();
  QTest::keyClick(sheet.get(), Qt::Key_Escape);
  EXPECT_FALSE(state.customWordsPresented());

  state.setCustomWordsPresented(true);
  sheet = std::make_unique<CustomWordsSheet>(state, operations);
  sheet->show();
  sheet->close();
  EXPECT_FALSE(state.customWordsPresented());
}

}  // namespace
}  // namespace quillory
