/*
 * Draws the transcript into a read-only text document with one paragraph per line and an empty
 * paragraph after the last. apply() asks the content record what changed and the follow rule where
 * to scroll, then replaces only the changed tail. Scroll bar signals tell the follow rule where
 * the reader went; adjusting_ masks those that the view causes itself.
 */
#include "ui/transcript/transcript_view.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include "ui/support/system_look.h"

namespace quillory {

namespace {

// Line breaks inside a caption stay inside its paragraph. The document also starts a paragraph
// at its frame marks, which have no meaning in a caption; they show as replacement characters.
QString paragraphText(const std::string& text) {
  QString result = QString::fromStdString(text);
  // Each mark is swapped for a single other character. A real paragraph break here would put block
  // numbers out of step with line indexes, which render() relies on.
  for (QChar& c : result) {
    if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator) {
      c = QChar::LineSeparator;
    } else if (c == QChar(0xFDD0) || c == QChar(0xFDD1)) {
      c = QChar::ReplacementCharacter;
    }
  }
  return result;
}

QTextBlockFormat lineParagraph() {
  QTextBlockFormat format;
  format.setBottomMargin(TranscriptRender::paragraphSpacing);
  return format;
}

QTextCharFormat runFormat(double fontSize, bool bold, const CaptionColor& color) {
  QTextCharFormat format;
  format.setFont(SystemLook::systemFont(fontSize, bold));
  format.setForeground(SystemLook::color(color));
  return format;
}

// Sets a flag for the length of a scope and puts back its former value, not plain false, so an
// inner guard does not end an outer one early.
class Adjusting {
 public:
  explicit Adjusting(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  ~Adjusting() { flag_ = was_; }
  Adjusting(const Adjusting&) = delete;
  Adjusting& operator=(const Adjusting&) = delete;

 private:
  bool& flag_;
  bool was_;
};

}  // namespace

TranscriptView::TranscriptView(bool autoScroll, QWidget* parent)
    : QTextEdit(parent), follow_(autoScroll) {
  setReadOnly(true);
  // These flags come after setReadOnly(), which sets interaction flags of its own.
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setCursorWidth(0);  // selectable, never an insertion point
  setUndoRedoEnabled(false);  // an undo history would grow with the session
  setAcceptRichText(false);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

  QTextDocument* doc = document();
  doc->setUndoRedoEnabled(false);
  doc->setDocumentMargin(0);
  // setDocumentMargin() writes the root frame's margins too, so the separate insets have to be set
  // after it.
  QTextFrameFormat frame = doc->rootFrame()->frameFormat();
  frame.setLeftMargin(TranscriptRender::insetWidth);
  frame.setRightMargin(TranscriptRender::insetWidth);
  frame.setTopMargin(TranscriptRender::insetHeight);
  frame.setBottomMargin(TranscriptRender::insetHeight);
  doc->rootFrame()->setFrameFormat(frame);

  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { readerMoved(); });
  connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { rangeMoved(); });
}

double TranscriptView::gapToEnd() const {
  const QScrollBar* bar = verticalScrollBar();
  return static_cast<double>(bar->maximum() - bar->value());
}

void TranscriptView::apply(const std::vector<DisplayLine>& lines, const TranscriptLook& look,
                           bool autoScroll, bool showsBorder) {
  setFrameShape(showsBorder ? QFrame::StyledPanel : QFrame::NoFrame);
  setFrameShadow(QFrame::Sunken);

  const QColor background = SystemLook::color(look.background);
  QPalette palette = this->palette();
  // The palette is set only when a colour differs, which avoids a needless restyle and repaint on
  // each update.
  if (palette.color(QPalette::Base) != background || palette.color(QPalette::Window) != background) {
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Window, background);
    setPalette(palette);
  }
  const QFont font = SystemLook::systemFont(look.fontSize);
  if (document()->defaultFont() != font) document()->setDefaultFont(font);

  const TranscriptContent::Change change = content_.compare(lines, look);
  // The gap is measured before anything is drawn, so it tells where the reader was in relation to
  // the old text.
  const TranscriptFollow::Action action =
      follow_.update(autoScroll, !change.unchanged, [this] { return gapToEnd(); });
  // This comes after compare(), which needs the old record, and before the early return, so that
  // new look values are kept even when there is nothing to draw.
  content_.accept(change, lines, look);
  if (action == TranscriptFollow::Action::none) return;

  {
    Adjusting adjusting(adjusting_);
    // Read before drawing, because removing text can shrink the scroll range and pull the value
    // down with it.
    const int place = verticalScrollBar()->value();
    if (action != TranscriptFollow::Action::scrollToEnd) render(change, look);
    if (action == TranscriptFollow::Action::renderKeepPlace) {
      // The scroll bar limits a value to its current range, so the layout must be finished before
      // the old place is restored.
      layOutToEnd();
      verticalScrollBar()->setValue(place);
    } else {
      scrollToEnd();
    }
  }
  follow_.performed(action);
}

void TranscriptView::render(const TranscriptContent::Change& change, const TranscriptLook& look) {
  QTextDocument* doc = document();
  QTextCursor cursor(doc);
  // The edit block joins the removal and the insertions into one change, so the document is not
  // laid out for each step.
  cursor.beginEditBlock();
  if (change.whole) {
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    // A whole redraw without lines means the transcript is empty, so the placeholder takes their
    // place.
    if (change.tail.empty()) {
      // Drops the paragraph spacing that a removed line may have left on the remaining block.
      cursor.setBlockFormat(QTextBlockFormat());
      cursor.insertText(QString::fromUtf8(TranscriptRender::placeholder),
                        runFormat(look.fontSize, false, TranscriptRender::timeGrey()));
    }
  } else {
    // Every shown line is one paragraph, and an empty one follows the last line.
    const QTextBlock first = doc->findBlockByNumber(static_cast<int>(change.firstChanged));
    // Block number equals line index. With 3 lines shown, blocks 0 to 2 hold them and block 3 is
    // empty: a change at 3 removes nothing and appends there, while a change at 2 clears the last
    // line first.
    cursor.setPosition(first.position());
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
  }
  for (const auto& line : change.tail) insertLine(cursor, line, look.fontSize);
  cursor.endEditBlock();
}

void TranscriptView::insertLine(QTextCursor& cursor, const TranscriptRender::ShownLine& line,
                                double fontSize) {
  const QTextBlockFormat paragraph = lineParagraph();
  // The line is written into the empty paragraph the cursor is in, whose format may still be the
  // placeholder's.
  cursor.setBlockFormat(paragraph);
  QTextCharFormat last;
  for (const auto& run : TranscriptRender::runs(line)) {
    last = runFormat(fontSize, run.bold, run.color);
    cursor.insertText(paragraphText(run.text), last);
  }
  // Leaves the empty paragraph that the next line, or the next append, starts in. It takes the
  // body's character format.
  cursor.insertBlock(paragraph, last);
}

void TranscriptView::layOutToEnd() {
  QTextDocument* doc = document();
  // Asking for the last paragraph's place finishes a layout the document would otherwise do
  // in steps, so the scroll range is the true one.
  doc->documentLayout()->blockBoundingRect(doc->lastBlock());
}

void TranscriptView::scrollToEnd() {
  layOutToEnd();
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TranscriptView::readerMoved() {
  // Moves made by the view itself must not count as the reader scrolling, or they would change
  // whether the end is followed.
  if (adjusting_) return;
  follow_.readerScrolled(gapToEnd());
}

void TranscriptView::rangeMoved() {
  // The text grew or was wrapped anew (a resize, a layout finishing): a reader who kept to the
  // end stays there.
  if (adjusting_ || !follow_.following() || !follow_.stick()) return;
  // Without the guard, the setValue() below would reach readerMoved() as if the reader had
  // scrolled.
  Adjusting adjusting(adjusting_);
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

}  // namespace quillory
