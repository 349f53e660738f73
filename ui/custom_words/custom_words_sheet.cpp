/*
 * Builds the dialog once and keeps it in step with the session state, which owns both the word
 * list and the draft. Buttons and the entry field do not touch the rows: they call the session
 * operations or set the state, and the state's change signals lead back to refreshWords() and
 * refreshAdd(). Rows are therefore rebuilt from the state alone, also when the list is changed
 * from elsewhere.
 */
#include "ui/custom_words/custom_words_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/caption/custom_vocabulary.h"
#include "session/session_operations.h"
#include "session/session_state.h"
#include "ui/forms/deferred_removal.h"
#include "ui/forms/screen_fit.h"
#include "ui/forms/text_binding.h"
#include "ui/forms/text_styles.h"

namespace quillory {

CustomWordsSheet::CustomWordsSheet(SessionState& state, SessionOperations& operations,
                                   QWidget* parent)
    : QDialog(parent), state_(state), operations_(operations) {
  setObjectName("customWordsSheet");
  setWindowTitle("Custom Words");
  setMinimumSize(ScreenFit::capped(QSize(420, 420)));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(12);

  auto* title = new QLabel("Custom Words", this);
  TextStyles::setFont(*title, TextStyles::Font::title2);
  column->addWidget(title);
  auto* explanation = new QLabel(
      "These words are given to the next recognition task for both streams. The task already "
      "running keeps its current list.",
      this);
  explanation->setWordWrap(true);
  TextStyles::setFont(*explanation, TextStyles::Font::callout);
  TextStyles::setSecondary(*explanation);
  column->addWidget(explanation);

  auto* entry = new QHBoxLayout;
  entry->setSpacing(8);
  draft_ = new SubmitField(this);
  draft_->setObjectName("customWordDraft");
  draft_->setPlaceholderText("Add a word");
  // The draft lives in the state, which is why addCustomWord() is called below without any text.
  TextBinding::bind(*draft_, state_, &SessionState::customWordDraft,
                    &SessionState::setCustomWordDraft, &SessionState::customWordDraftChanged);
  add_ = new QPushButton("Add", this);
  add_->setObjectName("addWord");
  // Push buttons in a QDialog are auto-default unless told otherwise and take over the default
  // role while focused. Turning this off here, and on the other buttons, leaves that role to
  // "Done".
  add_->setAutoDefault(false);
  entry->addWidget(draft_, 1);
  entry->addWidget(add_);
  column->addLayout(entry);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName("customWordsList");
  // Lets the scroll area size the list widget to its viewport, so the long empty-list text can
  // wrap with no horizontal scroll bar.
  scroll->setWidgetResizable(true);
  scroll->setMinimumHeight(220);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_ = new QWidget(scroll);
  rows_ = new QVBoxLayout(list_);
  rows_->setContentsMargins(8, 8, 8, 8);
  rows_->setSpacing(4);
  scroll->setWidget(list_);
  column->addWidget(scroll, 1);

  auto* footer = new QHBoxLayout;
  auto* restore = new QPushButton("Restore defaults", this);
  restore->setObjectName("restoreDefaults");
  restore->setAutoDefault(false);
  auto* done = new QPushButton("Done", this);
  done->setObjectName("done");
  done->setDefault(true);
  footer->addWidget(restore);
  footer->addStretch(1);
  footer->addWidget(done);
  column->addLayout(footer);

  connect(draft_, &SubmitField::submitted, this, [this] { operations_.addCustomWord(); });
  connect(add_, &QPushButton::clicked, this, [this] { operations_.addCustomWord(); });
  connect(restore, &QPushButton::clicked, this, [this] {
    // Setting the words changes the state only; saving them is a separate step and must follow.
    state_.setCustomWords(CustomVocabulary::builtInWords());
    operations_.saveCustomWords();
  });
  connect(done, &QPushButton::clicked, this, &QDialog::accept);
  // Done, Escape and the window's close button all end here.
  connect(this, &QDialog::finished, this, [this] { state_.setCustomWordsPresented(false); });
  connect(&state_, &SessionState::customWordsChanged, this, &CustomWordsSheet::refreshWords);
  connect(&state_, &SessionState::customWordDraftChanged, this, &CustomWordsSheet::refreshAdd);
  // The signals report later changes only, so the first contents are filled in by hand.
  refreshWords();
  refreshAdd();
}

// Tests the cleaned draft, so input of which clean() leaves nothing keeps "Add" disabled.
void CustomWordsSheet::refreshAdd() {
  add_->setEnabled(!CustomVocabulary::clean(state_.customWordDraft()).empty());
}

// Rebuilds the whole list rather than patching it: the old rows, the empty-list text and the
// closing stretch go, and all that is needed is added again.
void CustomWordsSheet::refreshWords() {
  // This may run inside the clicked signal of a row's own "Delete".
  DeferredRemoval::clear(*rows_);
  const auto& words = state_.customWords();
  if (words.empty()) {
    auto* empty = new QLabel(
        "No custom words. Restore defaults, or add the names the recognizer keeps missing.",
        list_);
    empty->setObjectName("noCustomWords");
    empty->setWordWrap(true);
    TextStyles::setSecondary(*empty);
    rows_->addWidget(empty);
  }
  for (const std::string& word : words) {
    auto* row = new QWidget(list_);
    row->setObjectName("customWord");
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QString::fromStdString(word), row);
    label->setObjectName("word");
    // A QLabel otherwise guesses the format, and a word such as "<b>x</b>" would be shown as bold
    // x instead of as typed.
    label->setTextFormat(Qt::PlainText);
    auto* remove = new QPushButton("Delete", row);
    remove->setObjectName("deleteWord");
    remove->setAutoDefault(false);
    line->addWidget(label);
    line->addStretch(1);
    line->addWidget(remove);
    rows_->addWidget(row);
    // The word is captured by value: the loop's reference points into the state's list, which the
    // removal itself changes.
    connect(remove, &QPushButton::clicked, this,
            [this, word] { operations_.removeCustomWord(word); });
  }
  // Takes up the spare height, so that a few rows stay together at the top.
  rows_->addStretch(1);
}

}  // namespace quillory
