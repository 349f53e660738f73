/*
 * Checks the main content view on a shown widget tree: a test changes the session state or presses
 * a widget, then reads what the view shows and which calls the fake operations recorded. The fake
 * records a call without changing the state, so a test plays the model's part and sets the new
 * value itself. Start, stop and retry are queued on the manual scheduler and appear among the
 * calls after main.runPending(); other actions are recorded at once. Checks of position need
 * layOut() after a change of size or text.
 */
#include "ui/main_window/main_content_view.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <cmath>

#include "tests/ui/main_window/main_content_test_support.h"
#include "ui/main_window/controls_row.h"
#include "ui/main_window/tavro_rows.h"
#include "ui/meters/level_meter.h"
#include "ui/support/limited_lines_label.h"
#include "ui/transcript/transcript_view.h"

namespace quillory {
namespace {

class MainContentTest : public ::testing::Test, protected MainContentFixture {
 protected:
  // Widgets are found by object name and type. A changed name gives a null pointer here, not a
  // compile error.
  QPushButton* sessionButton() const { return child<QPushButton>("sessionButton"); }
  QPushButton* retry() const { return child<QPushButton>("retry"); }
  // The window's rows are laid out in a column; where a widget sits in the content.
  QRect placeOf(const QWidget* widget) const {
    // Widgets sit in different nested rows, so their own positions cannot be compared. Mapping
    // them to the view puts them in one coordinate system.
    return QRect(widget->mapTo(view.get(), QPoint(0, 0)), widget->size());
  }
};

TEST_F(MainContentTest, StartFollowsTheChosenAppAndTheBusyFlag) {
  EXPECT_EQ(sessionButton()->text(), "Start");
  EXPECT_FALSE(sessionButton()->isEnabled()) << "no app chosen";
  state.setSelectedBundleID("org.example.tavro");
  EXPECT_TRUE(sessionButton()->isEnabled());
  // The app is still chosen, so busy alone disables the button.
  state.setIsBusy(true);
  EXPECT_FALSE(sessionButton()->isEnabled());
  state.setIsBusy(false);
  state.setIsCapturing(true);
  EXPECT_EQ(sessionButton()->text(), "Stop");
  EXPECT_EQ(sessionButton()->toolTip(), "Stop");
  state.setSelectedBundleID(std::nullopt);
  EXPECT_TRUE(sessionButton()->isEnabled()) << "Stop needs no chosen app";
}

// The click queues a task, and the choice between start and stop is made when that task runs. Here
// the click is made while nothing is capturing, yet the task finds a running session and stops it.
TEST_F(MainContentTest, TheSessionTaskDecidesWhenItRunsNotWhenPressed) {
  state.setSelectedBundleID("org.example.tavro");
  sessionButton()->click();
  EXPECT_TRUE(operations.calls.empty()) << "an asynchronous task, not a call from the click";
  state.setIsCapturing(true);  // a start elsewhere got there first
  main.runPending();
  EXPECT_EQ(operations.calls, (std::vector<std::string>{"stop"}));
  // The fake's stop leaves the state alone, so the test ends the session itself before it presses
  // again.
  state.setIsCapturing(false);
  sessionButton()->click();
  main.runPending();
  EXPECT_EQ(operations.last(), "start");
}

TEST_F(MainContentTest, ReturnInTheNoteFieldLogsOnlyTheNote) {
  state.setSelectedBundleID("org.example.tavro");  // Start could take a Return
  QLineEdit* field = child<QLineEdit>("noteField");
  QTest::keyClicks(field, "hello");
  EXPECT_EQ(state.note(), "hello");
  QTest::keyClick(field, Qt::Key_Return);
  // Qt reports the main Return key and the keypad's Enter as different keys, so both are tried.
  QTest::keyClick(field, Qt::Key_Enter);
  // A start would only be queued, so the queue must run before the list can prove that there was
  // none.
  main.runPending();
  EXPECT_EQ(operations.calls, (std::vector<std::string>{"addNote", "addNote"}));
}

TEST_F(MainContentTest, ReturnElsewherePressesTheDefaultButton) {
  state.setSelectedBundleID("org.example.tavro");
  // The key goes to a widget other than the note field, and the chosen app keeps Start enabled to
  // receive it.
  QTest::keyClick(child<QCheckBox>("autoScroll"), Qt::Key_Return);
  main.runPending();
  EXPECT_EQ(operations.calls, (std::vector<std::string>{"start"}));
  state.setIsBusy(true);
  QTest::keyClick(child<QCheckBox>("autoScroll"), Qt::Key_Return);
  main.runPending();
  // The count is still the one from the first Return.
  EXPECT_EQ(operations.count("start"), 1) << "a disabled default button takes no Return";
}

TEST_F(MainContentTest, LogNoteNeedsMoreThanWhiteSpaceButReturnAlwaysLogs) {
  QPushButton* log = child<QPushButton>("logNote");
  state.setNote("   ");
  // The field shows the state's text untrimmed; white space matters only to the button.
  EXPECT_EQ(child<QLineEdit>("noteField")->text(), "   ");
  EXPECT_FALSE(log->isEnabled());
  // Return in the field does not depend on the button, so it logs even while the button is
  // disabled.
  QTest::keyClick(child<QLineEdit>("noteField"), Qt::Key_Return);
  EXPECT_EQ(operations.calls, (std::vector<std::string>{"addNote"}));
  state.setNote("A note.");
  EXPECT_TRUE(log->isEnabled());
  log->click();
  // One call came from Return and one from the click.
  EXPECT_EQ(operations.count("addNote"), 2);
  state.setNote("");  // the model clears the field once the note is written
  EXPECT_TRUE(child<QLineEdit>("noteField")->text().isEmpty());
}

TEST_F(MainContentTest, RetryOnlyWhileARunningSessionNeedsIt) {
  state.setIsCapturing(true);
  EXPECT_FALSE(retry()->isVisible());
  state.setNeedsRetry(true);
  EXPECT_TRUE(retry()->isVisible());
  EXPECT_LT(placeOf(retry()).x(), placeOf(sessionButton()).x()) << "first in the button group";
  // Retry is queued like start and stop, hence the run before the check.
  retry()->click();
  main.runPending();
  EXPECT_EQ(operations.calls, (std::vector<std::string>{"retry"}));
  state.setIsCapturing(false);  // Stop leaves needsRetry as it was
  EXPECT_FALSE(retry()->isVisible());
}

TEST_F(MainContentTest, ControlsOnOneLineWhenWideElseTheStatusAbove) {
  ControlsRow* controls = view->controls();
  LimitedLinesLabel* status = child<LimitedLinesLabel>("status");
  // Far wider than both groups need, so the row has room to spare and the buttons must be pushed
  // to the right.
  view->resize(1200, 680);
  layOut();
  EXPECT_EQ(controls->arrangement(), ControlsRowModel::Arrangement::wide);
  // One pixel of slack, since centring widgets of different heights can round either way.
  EXPECT_NEAR(placeOf(status).center().y(), placeOf(sessionButton()).center().y(), 1);
  // QRect::right() is the last pixel inside, left + width - 1. With a margin of 16 at width 1200
  // that is 1200 - 1 - 16 = 1183.
  EXPECT_EQ(placeOf(sessionButton()).right(), view->width() - 1 - 16) << "buttons at the trailing edge";

  // The longer status widens its group, so both groups no longer fit on one line at 700.
  state.setStatus("Screen Recording was denied. Grant it, reopen this app, then retry.");
  view->resize(700, 680);
  layOut();
  EXPECT_EQ(controls->arrangement(), ControlsRowModel::Arrangement::narrow);
  EXPECT_LE(placeOf(status).bottom(), placeOf(sessionButton()).top());
  EXPECT_LT(placeOf(sessionButton()).right(), view->width() - 1 - 16) << "buttons at the leading edge";
}

TEST_F(MainContentTest, ALongStatusWrapsOntoAtMostThreeLines) {
  std::string status;
  // Thirty copies of 25 characters make 750, far more than three lines can hold at this width.
  for (int i = 0; i < 30; ++i) status += "Microphone didn't start. ";
  state.setStatus(status);
  view->resize(700, 680);
  layOut();
  LimitedLinesLabel* label = child<LimitedLinesLabel>("status");
  EXPECT_EQ(label->lineCount(label->width()), 3);
  // The line count alone would pass with a label squeezed flat; its height must have room for the
  // three lines as well.
  EXPECT_GE(label->height(), 3 * label->fontMetrics().lineSpacing());
  // A short text must bring the label back to one line, so the earlier count is not kept.
  state.setStatus("Listening.");
  layOut();
  EXPECT_EQ(label->lineCount(label->width()), 1);
}

TEST_F(MainContentTest, RecordingIndicatorSaysWhetherASessionRuns) {
  QWidget* dot = child<QWidget>("recordingIndicator");
  EXPECT_EQ(dot->accessibleName(), "Not recording");
  state.setIsCapturing(true);
  EXPECT_EQ(dot->accessibleName(), "Recording");
  EXPECT_EQ(view->controls()->model().indicator, ControlsRowModel::Indicator::recording);
  // Capturing stays true, and reconnecting takes over the indicator from recording.
  state.setReconnecting(true);
  EXPECT_EQ(view->controls()->model().indicator, ControlsRowModel::Indicator::reconnecting);
}

TEST_F(MainContentTest, MicrophoneModeGoesThroughTheModelAndShowsItsValue) {
  QComboBox* picker = child<QComboBox>("microphoneMode");
  EXPECT_EQ(picker->currentText(), "Push to talk");
  // Qt sends activated when a user picks an entry and not when code sets the index, so emitting it
  // stands for the user's choice. Option 0 is "Always on", hence false.
  emit picker->activated(0);
  EXPECT_EQ(operations.calls, (std::vector<std::string>{"setPushToTalkEnabled false"}));
  EXPECT_EQ(picker->currentIndex(), 1) << "the model has not changed it";
  state.setPushToTalkEnabled(false);
  EXPECT_EQ(picker->currentText(), "Always on");
}

TEST_F(MainContentTest, AutoScrollAndMiniWindowAreStoredThroughTheModel) {
  child<QCheckBox>("autoScroll")->click();
  child<QPushButton>("miniWindow")->click();
  EXPECT_EQ(operations.calls, (std::vector<std::string>{"setAutoScrollTranscriptStored false",
                                                        "setMiniWindowStored true"}));
  // A click flips a check box by itself. As the state still says true, the view has to set the box
  // back.
  EXPECT_TRUE(child<QCheckBox>("autoScroll")->isChecked()) << "shows the model's value";
}

TEST_F(MainContentTest, InputMonitoringWarningWhileItIsOff) {
  QWidget* warning = child<QWidget>("inputMonitoringWarning");
  EXPECT_TRUE(warning->isVisible());
  // The buttons are pressed in the order in which they were added to the warning, which the
  // expected calls depend on.
  for (QPushButton* button : warning->findChildren<QPushButton*>()) button->click();
  EXPECT_EQ(operations.calls, (std::vector<std::string>{"openInputMonitoringSettings",
                                                        "openPrivacySettings inputMonitoring"}));
  state.setInputMonitorGranted(true);
  EXPECT_FALSE(warning->isVisible());
}

TEST_F(MainContentTest, TavroPickerOffersAutoThenTheProfiles) {
  QComboBox* picker = child<QComboBox>("tavroPicker");
  // Without profiles there is still "Auto", so profile n of the list sits at index n + 1.
  ASSERT_EQ(picker->count(), 1);
  EXPECT_EQ(picker->itemText(0), "Auto");
  const TavroProfile aria{*Uuid::fromText("00000000-0000-0000-0000-0000000000A1"), "Aria", "#00FF00", {}, TavroPronoun::she};
  const TavroProfile bo{*Uuid::fromText("00000000-0000-0000-0000-0000000000B2"), "Bo", "#0000FF", {}, TavroPronoun::he};
  state.setProfiles({aria, bo});
  ASSERT_EQ(picker->count(), 3);
  EXPECT_EQ(picker->itemText(2), "Bo");
  // Index 2 is the second profile, Bo, and is sent as his id; index 0 is sent as "auto".
  emit picker->activated(2);
  emit picker->activated(0);
  EXPECT_EQ(operations.calls, (std::vector<std::string>{"chooseTavro 00000000-0000-0000-0000-0000000000B2",
                                                        "chooseTavro auto"}));
  state.setTavroChoice(aria.id.text());  // the menu bar's tavro menu chose
  EXPECT_EQ(picker->currentText(), "Aria");
}

TEST_F(MainContentTest, ActiveTavroLineWhileAProfileIsActive) {
  QWidget* line = child<QWidget>("activeTavroLine");
  EXPECT_FALSE(line->isVisible());
  state.setActiveProfileName("Aria");
  // The pronoun supplies "her" in the note below.
  state.setActivePronoun(TavroPronoun::she);
  EXPECT_TRUE(line->isVisible());
  EXPECT_EQ(child<QLabel>("activeTavroNote")->text().toStdString(),
            "Aria is active. New captions use her color. Default tavro color is for lines with no profile.");
  state.setActiveProfileName(std::nullopt);
  EXPECT_FALSE(line->isVisible());
}

TEST_F(MainContentTest, NewTavroPromptAndSnapshotBanner) {
  QWidget* prompt = child<QWidget>("newTavroPrompt");
  QWidget* banner = child<QWidget>("snapshotBanner");
  EXPECT_FALSE(prompt->isVisible());
  EXPECT_FALSE(banner->isVisible());
  state.setTavroUnknown(true);
  EXPECT_TRUE(prompt->isVisible());
  EXPECT_LT(placeOf(child<QWidget>("tavroPicker")).top(), placeOf(prompt).top()) << "under the tavro row";
  child<QPushButton>("addTavro")->click();

  // A picture of 4 x 2 pixels at 4 bytes each, 32 bytes in all, the size that its width and height
  // call for.
  BitmapImage picture{4, 2, std::vector<uint8_t>(4 * 2 * 4, 200)};
  state.setSnapshotSuggestion(SnapshotSuggestionBanner{Uuid::random(), "Aria", picture});
  EXPECT_TRUE(banner->isVisible());
  EXPECT_EQ(child<QLabel>("snapshotBannerText")->text().toStdString(),
            "Aria looked different for a moment. Add this snapshot to Aria?");
  child<QPushButton>("addSnapshot")->click();
  child<QPushButton>("dismissSnapshot")->click();
  EXPECT_EQ(operations.calls, (std::vector<std::string>{"showAddTavroForm", "acceptSnapshotSuggestion",
                                                        "dismissSnapshotSuggestion"}));
  // The state decides whether the banner shows, so the test clears the suggestion as the model
  // would.
  state.setSnapshotSuggestion(std::nullopt);
  EXPECT_FALSE(banner->isVisible());
}

// The banner's text stands on one line while it fits and its buttons follow it; the room left
// over is the row's trailing space.
TEST_F(MainContentTest, TheSnapshotBannersButtonsFollowItsText) {
  state.setSnapshotSuggestion(SnapshotSuggestionBanner{Uuid::random(), "Aria", {}});
  layOut();
  const QLabel* text = child<QLabel>("snapshotBannerText");
  const QPushButton* add = child<QPushButton>("addSnapshot");
  // Measured from the text itself, because the label's right edge may lie beyond the end of its
  // text.
  const int textEnd = placeOf(text).left() + text->fontMetrics().horizontalAdvance(text->text());
  EXPECT_NEAR(placeOf(add).left() - textEnd, 10, 2)
      << "text on one line ends at " << textEnd << ", \"Add snapshot\" starts at "
      << placeOf(add).left() << " in a row " << view->width() - 32 << " wide";
  // At least 100 pixels stay free before the right margin, so the buttons follow the text and are
  // not pushed to the edge.
  EXPECT_LT(placeOf(child<QPushButton>("dismissSnapshot")).right(), view->width() - 1 - 16 - 100);
}

TEST_F(MainContentTest, TextFromTheSessionIsNeverReadAsMarkup) {
  // Read as markup, the tags would vanish and x would turn bold.
  const std::string marked = "<b>x</b> & y";
  state.setStatus(marked);
  state.setActiveProfileName(marked);
  state.setSnapshotSuggestion(SnapshotSuggestionBanner{Uuid::random(), marked, {}});
  state.setNote(marked);
  state.setLines({sampleLine(Speaker::meTyped, "Me (typed)", marked, "10:00:00", "#7FC8FF")});
  EXPECT_EQ(child<LimitedLinesLabel>("status")->text().toStdString(), marked);
  for (const char* name : {"activeTavroNote", "snapshotBannerText"}) {
    SCOPED_TRACE(name);
    QLabel* label = child<QLabel>(name);
    // A label's text() returns the source string in either format, so comparing the text would not
    // show whether it is drawn as markup. The format is checked for that reason.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    // The name opens a longer sentence in both labels, so only the start can be compared.
    EXPECT_TRUE(label->text().toStdString().starts_with(marked));
  }
  EXPECT_EQ(child<QLineEdit>("noteField")->text().toStdString(), marked);
  // The plain text of the document has two spaces between time, speaker and body. Tags that had
  // been interpreted would be missing from it.
  EXPECT_EQ(view->transcript()->document()->toPlainText().toStdString(),
            "10:00:00  Me (typed)  " + marked + "\n");
}

TEST_F(MainContentTest, FooterButtonsAndTheRecognizerNote) {
  // The clicks run in this order, and the recorded calls must match it. "about" and "tavros" add
  // no call; they set flags in the state instead.
  for (const char* name : {"openLogFolder", "showDiagnostics", "about", "tavros", "reportBug"}) {
    child<QPushButton>(name)->click();
  }
  EXPECT_EQ(operations.calls, (std::vector<std::string>{"openTranscripts", "showDiagnosticLog",
                                                        "cancelBugReportClose"}));
  EXPECT_TRUE(state.aboutPresented());
  EXPECT_TRUE(state.tavrosPresented());
  // Reporting a bug does three things: it cancels a pending close, moves the generation on from 0,
  // and asks for the window by its id.
  EXPECT_EQ(state.bugReportGeneration(), 1);
  EXPECT_EQ(opened, (std::vector<std::string>{"bug-report"}));

  QLabel* note = child<QLabel>("recognizerNote");
  state.setMicCaptioningOff(true);
  EXPECT_TRUE(note->text().isEmpty()) << "only during a session";
  state.setIsCapturing(true);
  EXPECT_EQ(note->text(), "Mic captioning is off. Typed notes still work.");
  // Mic captioning is still off here, so the message about both recognizers takes precedence.
  state.setBothRecognizers(true);
  EXPECT_EQ(note->text(), "Both recognizers are running");
}

TEST_F(MainContentTest, MetersShowBothLevels) {
  struct Case {
    float level;
    const char* percent;
  };
  LevelMeter* tavro = child<LevelMeter>("tavroMeter");
  LevelMeter* me = child<LevelMeter>("meMeter");
  EXPECT_EQ(tavro->bar()->accessibleName(), "Tavro audio level");
  EXPECT_EQ(me->bar()->accessibleName(), "Me audio level");
  // 0.05 already fills half the bar, and 0.4 stops at 100 percent. NaN must read as 0, since it
  // fails ordinary range comparisons and could slip past a clamp.
  for (const Case& c : {Case{0, "0 percent"}, Case{0.05f, "50 percent"}, Case{0.4f, "100 percent"},
                        Case{std::nanf(""), "0 percent"}}) {
    SCOPED_TRACE(c.percent);
    state.setTavroLevel(c.level);
    state.setMicLevel(c.level);
    EXPECT_EQ(tavro->bar()->accessibleDescription(), c.percent);
    EXPECT_EQ(me->bar()->accessibleDescription(), c.percent);
  }
}

TEST_F(MainContentTest, LevelsAndOtherFieldsLeaveTheTranscriptAlone) {
  state.setLines({sampleLine(Speaker::tavro, "Tavro", "Hello.", "10:00:00", "#FF9EC7")});
  // Attached after the line is set, so the first filling of the document is not counted.
  QSignalSpy changes(view->transcript()->document(), &QTextDocument::contentsChange);
  state.setTavroLevel(0.3f);
  state.setMicLevel(0.02f);
  state.setStatus("Listening.");
  state.setIsCapturing(true);
  // Going to Mini and back moves the same transcript between layouts; its document must not be
  // rebuilt, which would also lose a selection.
  state.setMiniWindow(true);
  state.setMiniWindow(false);
  EXPECT_EQ(changes.count(), 0);
}

TEST_F(MainContentTest, TheMiniLayoutIsTheTranscriptWithAWindowMenu) {
  TranscriptView* transcript = view->transcript();
  QToolButton* menu = view->windowMenu();
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(transcript->frameShape(), QFrame::StyledPanel);

  state.setMiniWindow(true);
  // Smaller than the Full layout could be, so a minimum size left over from it would show up in
  // the check below.
  view->resize(280, 160);
  layOut();
  EXPECT_EQ(view->size(), QSize(280, 160)) << "Mini is not held to the Full layout's sizes";
  EXPECT_FALSE(view->controls()->isVisible());
  EXPECT_TRUE(transcript->isVisible());
  EXPECT_EQ(transcript->geometry(), view->rect()) << "edge to edge";
  EXPECT_EQ(transcript->frameShape(), QFrame::NoFrame);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(menu->size(), QSize(28, 28));
  EXPECT_EQ(menu->geometry().topRight(), view->rect().topRight());
  EXPECT_EQ(menu->toolTip(), "Window menu");

  view->setMiniHover(true);
  const QPropertyAnimation* fade = view->windowMenuFade();
  EXPECT_EQ(fade->duration(), 200);
  // The end value tells where the fade is heading, so the test need not wait 200 ms for it to
  // finish.
  EXPECT_EQ(fade->endValue().toDouble(), 1.0);
  EXPECT_EQ(fade->easingCurve().type(), QEasingCurve::InOutQuad);
  view->setMiniHover(false);
  EXPECT_EQ(fade->endValue().toDouble(), 0.0);

  const auto actions = menu->menu()->actions();
  ASSERT_EQ(actions.size(), 2);
  EXPECT_EQ(actions[0]->text(), "Full Window");
  EXPECT_EQ(actions[1]->text(), "Keep on Top");
  // Triggered in reverse order, as the expected calls show. "Full Window" is merely recorded, so
  // the view stays in Mini until the state changes below.
  actions[1]->trigger();
  actions[0]->trigger();
  EXPECT_EQ(operations.calls, (std::vector<std::string>{"setKeepMiniOnTopStored true",
                                                        "setMiniWindowStored false"}));
  state.setKeepMiniOnTop(true);
  EXPECT_TRUE(actions[1]->isChecked());

  // Back in Full, the controls, the frame and the order of the rows must all return, with the
  // transcript between the tavro row and the note field.
  state.setMiniWindow(false);
  view->resize(760, 680);
  layOut();
  EXPECT_TRUE(view->controls()->isVisible());
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(transcript->frameShape(), QFrame::StyledPanel);
  EXPECT_GT(placeOf(transcript).top(), placeOf(child<QWidget>("tavroPicker")).bottom());
  EXPECT_LT(placeOf(transcript).bottom(), placeOf(child<QWidget>("noteField")).top());
}

TEST_F(MainContentTest, FullLayoutKeepsAMarginOf16) {
  EXPECT_EQ(placeOf(view->controls()).left(), 16);
  EXPECT_EQ(placeOf(view->controls()).top(), 16);
  // At the fixture's width of 760 the last pixel is 760 - 1 - 16 = 743.
  EXPECT_EQ(placeOf(view->transcript()).right(), view->width() - 1 - 16);
}

}  // namespace
}  // namespace quillory
