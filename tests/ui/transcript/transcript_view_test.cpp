/*
 * Checks a TranscriptView by what a reader would see: the text and styles in its document and the
 * place of its scroll bar. Tests pass whole lists of lines to apply(), mostly through show(), then
 * change the list or the look and pass it again, so a later call is an update on top of the one
 * before. describe() turns the document into text, which lets an updated view be compared with a
 * freshly rendered one. The scroll bar stands in for the reader: setting its value is scrolling,
 * and with auto-scroll on it decides whether new lines are followed.
 */
#include "ui/transcript/transcript_view.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include "tests/ui/ui_test_support.h"
#include "ui/support/system_look.h"

namespace quillory {
namespace {

// An empty time makes the line partial; it then shows no time in front of the speaker.
DisplayLine line(Speaker stream, const std::string& body, const std::string& time = "10:00:00") {
  DisplayLine l;
  l.time = time;
  l.isPartial = time.empty();
  l.stream = stream;
  l.speaker = stream == Speaker::tavro ? "Tavro" : "Me";
  l.body = body;
  l.stamp.colorHex = stream == Speaker::tavro ? "#FF9EC7" : "#7FC8FF";
  return l;
}

// Line i reads the same for every count, so a longer list starts with the lines of a shorter one
// and counts as an append.
std::vector<DisplayLine> numbered(int count) {
  std::vector<DisplayLine> lines;
  for (int i = 0; i < count; ++i) {
    lines.push_back(line(i % 2 ? Speaker::me : Speaker::tavro,
                         "Line number " + std::to_string(i) + " of the conversation."));
  }
  return lines;
}

// Everything a reader sees of the document: each paragraph's spacing and each run's text,
// weight, size and colour.
std::string describe(const QTextDocument& doc) {
  std::string out;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    // The empty paragraph after the last line has no fragments and comes out as its margin alone,
    // "[6.000000]".
    out += "[" + std::to_string(block.blockFormat().bottomMargin()) + "]";
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat format = fragment.charFormat();
      out += "{" + fragment.text().toStdString() + "|" + (format.font().bold() ? "b" : "r") + "|" +
             std::to_string(format.font().pointSizeF()) + "|" +
             format.foreground().color().name(QColor::HexArgb).toStdString() + "}";
    }
    out += "\n";
  }
  return out;
}

class TranscriptViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uiApplication();
    view_ = std::make_unique<TranscriptView>(true);
    view_->resize(500, 300);
    view_->show();
    // Lets the view take its size before the first lines come, since wrapping and the scroll range
    // depend on it.
    QCoreApplication::processEvents();
  }

  void show(const std::vector<DisplayLine>& lines, bool autoScroll = true) {
    view_->apply(lines, look_, autoScroll, true);
  }
  QScrollBar* bar() const { return view_->verticalScrollBar(); }
  // Scrolls as the reader would.
  void scrollBackBy(int pixels) { bar()->setValue(bar()->maximum() - pixels); }

  // Kept between calls of show(), so a test changes one value and the next show() carries it.
  TranscriptLook look_;
  std::unique_ptr<TranscriptView> view_;
};

TEST_F(TranscriptViewTest, WithoutLinesShowsThePlaceholderInGreyAtTheFontSize) {
  look_.fontSize = 17;
  show({});
  const QTextDocument& doc = *view_->document();
  EXPECT_EQ(doc.toPlainText().toStdString(), TranscriptRender::placeholder);
  ASSERT_EQ(doc.blockCount(), 1);
  const QTextCharFormat format = doc.begin().begin().fragment().charFormat();
  EXPECT_EQ(format.foreground().color(), SystemLook::color(TranscriptRender::timeGrey()));
  EXPECT_DOUBLE_EQ(format.font().pointSizeF(), SystemLook::systemFont(17).pointSizeF());
  // Lines carry a margin of 6; the placeholder has none, and no empty paragraph follows it.
  EXPECT_EQ(doc.begin().blockFormat().bottomMargin(), 0);
}

TEST_F(TranscriptViewTest, CaptionTextIsShownAsTextNeverAsMarkup) {
  DisplayLine marked = line(Speaker::tavro, "<b>x</b> & y");
  marked.speaker = "<i>Tavro</i>";
  show({marked, line(Speaker::me, "&amp; <br>", "")});
  EXPECT_EQ(view_->document()->toPlainText().toStdString(),
            "10:00:00  <i>Tavro</i>  <b>x</b> & y\nMe  &amp; <br>\n");
  const QTextBlock first = view_->document()->begin();
  int bold = 0;
  for (auto it = first.begin(); !it.atEnd(); ++it) bold += it.fragment().charFormat().font().bold();
  EXPECT_EQ(bold, 1) << "only the label is bold";
}

TEST_F(TranscriptViewTest, LinesAreStyledFromTheirStamps) {
  DisplayLine partial = line(Speaker::me, "typing", "");
  show({line(Speaker::tavro, "Hello."), partial});
  const std::string described = describe(*view_->document());
  const std::string size = std::to_string(SystemLook::systemFont(13).pointSizeF());
  EXPECT_EQ(described,
            "[6.000000]{10:00:00  |r|" + size + "|#ffa8b3c0}{Tavro  |b|" + size + "|#ffff9ec7}{Hello.|r|" +
                size + "|#ffff9ec7}\n"
                "[6.000000]{Me  |b|" + size + "|#ff7fc8ff}{typing|r|" + size + "|#ff7fc8ff}\n"
                "[6.000000]\n");
}

TEST_F(TranscriptViewTest, TheSameLinesAgainChangeNothing) {
  const auto lines = numbered(40);
  show(lines);
  scrollBackBy(200);
  const int place = bar()->value();
  QSignalSpy changes(view_->document(), &QTextDocument::contentsChange);
  show(lines);
  // No line's stamp names this profile, so it alters no colour and the document must stay
  // untouched, along with the reader's place.
  look_.profiles.push_back(TavroProfile{Uuid::random(), "Unused", "#000000", {}, TavroPronoun::he});
  show(lines);
  EXPECT_EQ(changes.count(), 0);
  EXPECT_EQ(bar()->value(), place);
}

// Each step builds on the document left by the one before, so a paragraph left over, missed or
// styled wrongly and not redrawn since would make the result differ from the fresh view, which
// draws the final list at once.
TEST_F(TranscriptViewTest, AnUpdateDrawsWhatAWholeRenderDraws) {
  std::vector<DisplayLine> lines = numbered(30);
  show(lines);
  lines.push_back(line(Speaker::tavro, "a partial", ""));
  show(lines);
  lines.back().body += " grows";
  show(lines);
  lines.back() = line(Speaker::tavro, "a partial grows, then settles.");
  lines.push_back(line(Speaker::me, "and mine", ""));
  show(lines);
  lines[5].speaker = "Aria";  // relabelled further back
  show(lines);
  lines.pop_back();  // retracted
  show(lines);
  look_.userColor = *CaptionColor::fromHex("#00FF00");
  show(lines);

  TranscriptView fresh;
  fresh.apply(lines, look_, true, true);
  EXPECT_EQ(describe(*view_->document()), describe(*fresh.document()));
}

// The text document reads U+FDD0 and U+FDD1 as frame marks and starts a paragraph at each, so
// a caption holding one (a pasted note, a name) must still be one paragraph: later updates
// find a line by its paragraph.
TEST_F(TranscriptViewTest, AFrameMarkInACaptionKeepsItsLineWhole) {
  for (const char* mark : {"\xEF\xB7\x90", "\xEF\xB7\x91"}) {
    SCOPED_TRACE(mark[2] == '\x90' ? "U+FDD0" : "U+FDD1");
    DisplayLine note = line(Speaker::meTyped, std::string("before") + mark + "after");
    note.speaker = std::string("Me") + mark;
    DisplayLine partial = line(Speaker::tavro, "one", "");
    show({note, partial});
    partial.body = "one two";
    // Only the partial changes, and it has to be found as the second paragraph. Had the mark split
    // the note, a piece of the note would be there instead.
    show({note, partial});

    const QTextDocument& doc = *view_->document();
    ASSERT_EQ(doc.blockCount(), 3) << "two lines and the empty paragraph after them";
    const QString first = doc.begin().text();
    EXPECT_TRUE(first.startsWith("10:00:00  Me")) << first.toStdString();
    EXPECT_TRUE(first.endsWith("after")) << first.toStdString();
    EXPECT_EQ(doc.begin().next().text().toStdString(), "Tavro  one two");
    show({});
  }
}

TEST_F(TranscriptViewTest, ChangingTheFontSizeRedrawsEveryLineWithBoldLabels) {
  show(numbered(5));
  look_.fontSize = 28;
  QSignalSpy changes(view_->document(), &QTextDocument::contentsChange);
  show(numbered(5));
  EXPECT_GT(changes.count(), 0);
  const QTextBlock first = view_->document()->begin();
  auto it = first.begin();
  ++it;  // past the time
  EXPECT_TRUE(it.fragment().charFormat().font().bold());
  EXPECT_DOUBLE_EQ(it.fragment().charFormat().font().pointSizeF(), SystemLook::systemFont(28).pointSizeF());
}

// Scrolled back by `gap` pixels, then a new line arrives.
struct StickCase {
  const char* name;
  int gap;
  bool follows;
};

void PrintTo(const StickCase& c, std::ostream* os) { *os << c.name; }

// Takes the ready view from TranscriptViewTest and adds the parameter. WithParamInterface is used
// because TestWithParam would bring in a second ::testing::Test base.
class TranscriptViewStick : public TranscriptViewTest,
                            public ::testing::WithParamInterface<StickCase> {};

TEST_P(TranscriptViewStick, ANewLineScrollsIntoViewOnlyNearTheEnd) {
  auto lines = numbered(80);
  show(lines);
  ASSERT_EQ(bar()->value(), bar()->maximum());
  scrollBackBy(GetParam().gap);
  const int place = bar()->value();
  lines.push_back(line(Speaker::me, "A new line."));
  show(lines);
  if (GetParam().follows) {
    EXPECT_EQ(bar()->value(), bar()->maximum());
  } else {
    EXPECT_EQ(bar()->value(), place);
    // place + gap is the end as it was, since place was the maximum less the gap. The new line
    // must have moved the end past it.
    EXPECT_GT(bar()->maximum(), place + GetParam().gap);
  }
}

INSTANTIATE_TEST_SUITE_P(Gaps, TranscriptViewStick,
                         ::testing::Values(StickCase{"AtTheEnd", 0, true}, StickCase{"Within47", 47, true},
                                           StickCase{"Exactly48", 48, false}, StickCase{"Far", 600, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TranscriptViewTest, ScrollingBackNearTheEndFollowsAgain) {
  auto lines = numbered(80);
  show(lines);
  scrollBackBy(400);
  lines.push_back(line(Speaker::me, "One."));
  show(lines);
  ASSERT_LT(bar()->value(), bar()->maximum());
  // Counted from the new end, after "One." was added: 10 pixels is under 48, so the view follows
  // again although it had stopped.
  scrollBackBy(10);
  lines.push_back(line(Speaker::me, "Two."));
  show(lines);
  EXPECT_EQ(bar()->value(), bar()->maximum());
}

// Compares in document pixels: the scroll value is the top of what is seen, and the viewport's
// height gives its bottom. It needs at least one line, as the placeholder is a single paragraph
// with none before it.
bool lastLineVisible(const TranscriptView& view) {
  const QTextDocument& doc = *view.document();
  const QTextBlock last = doc.lastBlock().previous();  // the last line; an empty paragraph follows
  const QRectF box = doc.documentLayout()->blockBoundingRect(last);
  const int top = view.verticalScrollBar()->value();
  return box.top() >= top && box.bottom() <= top + view.viewport()->height();
}

TEST_F(TranscriptViewTest, ABurstOfLinesReachesTheTrueEnd) {
  std::vector<DisplayLine> lines;
  for (int i = 0; i < 500; ++i) {
    lines.push_back(line(i % 2 ? Speaker::me : Speaker::tavro,
                         "Burst line " + std::to_string(i) + " that is long enough to wrap onto a "
                         "second line in a window of this width, as captions often do."));
    // Each line comes as its own update, and its wrapped height has to be in the scroll range
    // before the view goes to the end.
    show(lines);
  }
  QCoreApplication::processEvents();
  // With a range of 0 the next check would hold without any scrolling.
  EXPECT_GT(bar()->maximum(), 0);
  EXPECT_EQ(bar()->value(), bar()->maximum());
  EXPECT_TRUE(lastLineVisible(*view_));
}

TEST_F(TranscriptViewTest, FiveHundredLinesAtOnceReachTheTrueEnd) {
  // Three lines first, so that the other 497 arrive as one update and not as the first render.
  show(numbered(3));
  auto lines = numbered(500);
  show(lines);
  QCoreApplication::processEvents();
  EXPECT_EQ(bar()->value(), bar()->maximum());
  EXPECT_TRUE(lastLineVisible(*view_));
}

TEST_F(TranscriptViewTest, WithAutoScrollOffNewLinesNeverMoveTheView) {
  auto lines = numbered(80);
  show(lines, false);
  bar()->setValue(100);
  for (int i = 0; i < 3; ++i) {
    lines.push_back(line(Speaker::tavro, "More."));
    show(lines, false);
  }
  EXPECT_EQ(bar()->value(), 100);
  // Being at the end makes no difference while auto-scroll is off: the new line goes below what is
  // seen.
  bar()->setValue(bar()->maximum());
  lines.push_back(line(Speaker::tavro, "At the end, still not followed."));
  show(lines, false);
  EXPECT_LT(bar()->value(), bar()->maximum());
}

TEST_F(TranscriptViewTest, TurningAutoScrollOnJumpsToTheEndWithoutANewLine) {
  auto lines = numbered(80);
  show(lines, false);
  bar()->setValue(0);
  QSignalSpy changes(view_->document(), &QTextDocument::contentsChange);
  show(lines, true);
  // The lines are the same, so only the scroll bar moves and nothing is drawn again.
  EXPECT_EQ(changes.count(), 0);
  EXPECT_EQ(bar()->value(), bar()->maximum());
}

TEST_F(TranscriptViewTest, AReaderAtTheEndStaysThereWhenTheViewNarrows) {
  auto lines = numbered(80);
  show(lines);
  // At 260 instead of 500 pixels the lines wrap more and the document grows, so the old scroll
  // value is no longer the end. No show() comes before the check: the view has to move on the
  // resize itself.
  view_->resize(260, 300);
  QCoreApplication::processEvents();
  EXPECT_EQ(bar()->value(), bar()->maximum());
  lines.push_back(line(Speaker::me, "After the resize."));
  show(lines);
  EXPECT_EQ(bar()->value(), bar()->maximum());
  EXPECT_TRUE(lastLineVisible(*view_));
}

TEST_F(TranscriptViewTest, BorderFollowsTheMode) {
  view_->apply({}, look_, true, true);
  EXPECT_EQ(view_->frameShape(), QFrame::StyledPanel);
  view_->apply({}, look_, true, false);
  EXPECT_EQ(view_->frameShape(), QFrame::NoFrame);
}

}  // namespace
}  // namespace quillory
