/*
 * Builds the rows around the transcript: speaker picker and meters, new-speaker prompt, snapshot
 * banner, note field and footer. Each row reads the session state through a refresh method, run
 * once at construction where there is something to show and again on the state's signals. Clicks
 * go to the session operations or set a flag in the state, and the row then follows what the state
 * reports. The state and operations are held by reference, so both must outlive the rows. The
 * prompt and the banner do not control their own visibility; the view that holds them does.
 */
#include "ui/main_window/tavro_rows.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "capture/audio/bitmap_image.h"
#include "session/session_operations.h"
#include "session/session_state.h"
#include "ui/meters/level_meter.h"
#include "ui/support/color_dot.h"
#include "ui/support/session_binding.h"
#include "ui/forms/submit_field.h"
#include "ui/forms/qt_text.h"
#include "ui/forms/text_binding.h"
#include "ui/forms/text_styles.h"
#include "ui/support/system_look.h"
#include "ui/tavros/picture.h"

namespace quillory {

namespace {

constexpr int pickerMaximumWidth = 220;
constexpr int meterWidth = 120;
constexpr int swatchSize = 10;
constexpr int thumbnailWidth = 72;
constexpr int thumbnailHeight = 48;
constexpr double thumbnailCornerRadius = 4;
constexpr int promptPadding = 4;

// Installs the layout on the parent, which must have none yet. Margins start at zero, and rows
// that need vertical padding set it afterwards.
QHBoxLayout* row(QWidget* parent, int spacing) {
  auto* layout = new QHBoxLayout(parent);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

}  // namespace

TavroRow::TavroRow(SessionState& state, SessionOperations& operations, QWidget* parent)
    : QWidget(parent), state_(state), operations_(operations) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);

  auto* top = new QHBoxLayout;
  top->setSpacing(16);
  auto* pickerGroup = new QHBoxLayout;
  pickerGroup->setSpacing(8);
  QLabel* title = SystemLook::plainLabel("Tavro", TextStyles::Font::caption, this);
  TextStyles::setSecondary(*title);
  picker_ = new QComboBox(this);
  picker_->setObjectName("tavroPicker");
  picker_->setAccessibleName("Tavro");
  picker_->setMaximumWidth(pickerMaximumWidth);
  picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  pickerGroup->addWidget(title);
  pickerGroup->addWidget(picker_);
  top->addLayout(pickerGroup);
  tavroMeter_ = new LevelMeter("Tavro", this);
  tavroMeter_->setObjectName("tavroMeter");
  tavroMeter_->setFixedWidth(meterWidth);
  meMeter_ = new LevelMeter("Me", this);
  meMeter_->setObjectName("meMeter");
  meMeter_->setFixedWidth(meterWidth);
  top->addWidget(tavroMeter_);
  top->addWidget(meMeter_);
  top->addStretch(1);
  column->addLayout(top);

  // The line is a widget of its own, so that its swatch and note can be hidden together and leave
  // no gap in the column.
  activeLine_ = new QWidget(this);
  activeLine_->setObjectName("activeTavroLine");
  QHBoxLayout* active = row(activeLine_, 6);
  swatch_ = new ColorDot(swatchSize, activeLine_);
  activeNote_ = SystemLook::plainLabel({}, TextStyles::Font::caption, activeLine_, true);
  activeNote_->setObjectName("activeTavroNote");
  TextStyles::setSecondary(*activeNote_);
  active->addWidget(swatch_, 0, Qt::AlignVCenter);
  active->addWidget(activeNote_, 1);
  column->addWidget(activeLine_);

  // The activated signal comes from a user's choice alone, so setting the index in refreshPicker
  // does not call the operations again.
  connect(picker_, &QComboBox::activated, this, [this](int index) {
    // The index points into options_, which holds the picker's items in the same order; the check
    // keeps an index without an option out of the lookup.
    if (index < 0 || static_cast<size_t>(index) >= options_.size()) return;
    operations_.chooseTavro(options_[static_cast<size_t>(index)].value);
    refreshPicker();  // the picker shows the model's choice
  });
  // Profiles change the list itself and the choice changes the selected entry; refreshPicker
  // handles both.
  whenChanged(state_, this, [this] { refreshPicker(); }, &SessionState::profilesChanged,
              &SessionState::tavroChoiceChanged);
  whenChanged(state_, this, [this] { refreshActive(); }, &SessionState::activeProfileNameChanged,
              &SessionState::activeProfileColorChanged, &SessionState::activePronounChanged,
              &SessionState::tavroColorChanged);
  connect(&state_, &SessionState::tavroLevelChanged, this,
          [this] { tavroMeter_->setLevel(state_.tavroLevel()); });
  connect(&state_, &SessionState::micLevelChanged, this,
          [this] { meMeter_->setLevel(state_.micLevel()); });
  // The signals bring later changes only, so the current levels and texts are filled in once here.
  tavroMeter_->setLevel(state_.tavroLevel());
  meMeter_->setLevel(state_.micLevel());
  refreshPicker();
  refreshActive();
}

// Rebuilds the items only when the options differ, then sets the selection in any case. Leaving an
// equal list alone avoids disturbing the picker when a profile change does not alter its options.
void TavroRow::refreshPicker() {
  auto next = TavroPicker::options(state_.profiles());
  if (next != options_) {
    options_ = std::move(next);
    // Clearing and refilling moves the current index through passing values; blocking the picker's
    // signals keeps listeners from seeing them.
    const QSignalBlocker quiet(picker_);
    picker_->clear();
    for (const auto& option : options_) picker_->addItem(QString::fromStdString(option.title));
  }
  const auto selected = TavroPicker::selected(options_, state_.tavroChoice());
  // An index of -1 leaves the picker with nothing selected, for a choice that matches none of the
  // options.
  picker_->setCurrentIndex(selected ? static_cast<int>(*selected) : -1);
}

// Without an active name the line is hidden and its old colour and text stay in place unseen; they
// are set again when a name arrives.
void TavroRow::refreshActive() {
  const auto& name = state_.activeProfileName();
  activeLine_->setVisible(name.has_value());
  if (!name) return;
  // The dot's colour is worked out from the active profile's colour and the general one, which is
  // why a change of either signal leads here.
  swatch_->setColor(SystemLook::color(
      ActiveTavroLine::dotColor(state_.activeProfileColor(), state_.tavroColor())));
  activeNote_->setText(QString::fromStdString(ActiveTavroLine::note(*name, state_.activePronoun())));
}

// The text and button never change, so this row needs no state and no refresh.
NewTavroPromptView::NewTavroPromptView(SessionOperations& operations, QWidget* parent)
    : QWidget(parent) {
  setObjectName("newTavroPrompt");
  setAccessibleName(qtText(NewTavroPrompt::text));
  QHBoxLayout* layout = row(this, 8);
  layout->setContentsMargins(0, promptPadding, 0, promptPadding);
  layout->addWidget(SystemLook::plainLabel(qtText(NewTavroPrompt::text), TextStyles::Font::callout, this));
  QPushButton* add = SystemLook::button(NewTavroPrompt::addButton, this);
  add->setObjectName("addTavro");
  layout->addWidget(add);
  layout->addStretch(1);
  connect(add, &QPushButton::clicked, this, [&operations] { operations.showAddTavroForm(); });
}

// The banner's picture, filling its frame with its aspect kept, in a rounded clip.
class SnapshotBannerView::Thumbnail : public QWidget {
 public:
  // The size is fixed, so a picture of any shape leaves the banner's height and text position
  // alone.
  explicit Thumbnail(QWidget* parent) : QWidget(parent) {
    setFixedSize(thumbnailWidth, thumbnailHeight);
  }
  void setImage(QImage image) {
    image_ = std::move(image);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Until a picture is set, or when it is null, the frame stays empty but keeps its place in the
    // row.
    if (image_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), thumbnailCornerRadius, thumbnailCornerRadius);
    painter.setClipPath(clip);
    // Expanding scales by the larger of the two ratios, so the picture covers the frame and the
    // excess is cut. A 200 by 100 picture in the 72 by 48 frame scales by 0.48 to 96 by 48; the
    // target then starts at x = -12, and 12 pixels are lost on each side.
    const QSizeF filled = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    const QRectF target((width() - filled.width()) / 2, (height() - filled.height()) / 2,
                        filled.width(), filled.height());
    painter.drawImage(target, image_);
  }

 private:
  QImage image_;
};

SnapshotBannerView::SnapshotBannerView(SessionState& state, SessionOperations& operations,
                                       QWidget* parent)
    : QWidget(parent), state_(state) {
  setObjectName("snapshotBanner");
  QHBoxLayout* layout = row(this, 10);
  layout->setContentsMargins(0, promptPadding, 0, promptPadding);
  thumbnail_ = new Thumbnail(this);
  text_ = SystemLook::plainLabel({}, TextStyles::Font::callout, this, true);
  text_->setObjectName("snapshotBannerText");
  // Either answer only calls an operation; the banner does not hide itself but waits for the
  // suggestion in the state to change.
  QPushButton* add = SystemLook::button(SnapshotBannerText::addButton, this);
  add->setObjectName("addSnapshot");
  QPushButton* dismiss = SystemLook::button(SnapshotBannerText::dismissButton, this);
  dismiss->setObjectName("dismissSnapshot");
  layout->addWidget(thumbnail_, 0, Qt::AlignVCenter);
  // The text takes room up to its width on one line and wraps below it; what is left over
  // goes after the buttons.
  layout->addWidget(text_, 1);
  layout->addWidget(add);
  layout->addWidget(dismiss);
  layout->addStretch(0);
  connect(add, &QPushButton::clicked, this, [&operations] { operations.acceptSnapshotSuggestion(); });
  connect(dismiss, &QPushButton::clicked, this, [&operations] { operations.dismissSnapshotSuggestion(); });
  connect(&state_, &SessionState::snapshotSuggestionChanged, this, [this] { refresh(); });
  refresh();
}

// With no suggestion the old picture and text are kept, since the holder hides the banner on the
// same signal. The text also becomes the accessible name, so a screen reader hears the current
// suggestion.
void SnapshotBannerView::refresh() {
  const auto& banner = state_.snapshotSuggestion();
  if (!banner) return;
  thumbnail_->setImage(Picture::fromBitmap(banner->image));
  const QString text = QString::fromStdString(SnapshotBannerText::text(banner->name));
  text_->setText(text);
  // Limits the label to its one-line width, so its stretch cannot push the buttons away from a
  // short text. The extra pixel is slack for rounding, which could otherwise wrap a text that just
  // fits. In a narrower window the label shrinks and wraps.
  text_->setMaximumWidth(text_->fontMetrics().horizontalAdvance(text) + 1);
  setAccessibleName(text);
}

NoteRow::NoteRow(SessionState& state, SessionOperations& operations, QWidget* parent)
    : QWidget(parent), state_(state) {
  QHBoxLayout* layout = row(this, 8);
  field_ = new SubmitField(this);
  field_->setObjectName("noteField");
  field_->setPlaceholderText(qtText(NoteEntry::placeholder));
  field_->setAccessibleName(qtText(NoteEntry::placeholder));
  log_ = SystemLook::button(NoteEntry::logButton, this);
  log_->setObjectName("logNote");
  layout->addWidget(field_, 1);
  layout->addWidget(log_);

  // Ties the field to the note in the state by its getter, setter and change signal. This is why
  // addNote below takes no text.
  TextBinding::bind(*field_, state_, &SessionState::note, &SessionState::setNote,
                    &SessionState::noteChanged);
  // Return in the field and the button lead to the same operation.
  connect(field_, &SubmitField::submitted, this, [&operations] { operations.addNote(); });
  connect(log_, &QPushButton::clicked, this, [&operations] { operations.addNote(); });
  connect(&state_, &SessionState::noteChanged, this, [this] { refresh(); });
  refresh();
}

QLineEdit* NoteRow::field() const { return field_; }

// Runs on each change of the note, so the button follows the text in the state, not the field
// directly.
void NoteRow::refresh() { log_->setEnabled(NoteEntry::canLog(state_.note())); }

// The state is changed directly for the two flags that present a dialog; the other buttons call an
// operation or the function passed in.
FooterRow::FooterRow(SessionState& state, SessionOperations& operations,
                     std::function<void()> openBugReport, QWidget* parent)
    : QWidget(parent), state_(state) {
  QHBoxLayout* layout = row(this, 12);
  QPushButton* transcripts = SystemLook::button("Open log folder", this);
  QPushButton* diagnostics = SystemLook::button("Show diagnostics", this);
  QPushButton* about = SystemLook::button("About", this);
  QPushButton* bugReport = SystemLook::button("Report a Bug\u2026", this);
  QPushButton* tavros = SystemLook::button("Tavros\u2026", this);
  transcripts->setObjectName("openLogFolder");
  diagnostics->setObjectName("showDiagnostics");
  about->setObjectName("about");
  bugReport->setObjectName("reportBug");
  tavros->setObjectName("tavros");
  // The order of this list is the order of the buttons on screen.
  for (QPushButton* b : {transcripts, diagnostics, about, bugReport, tavros}) layout->addWidget(b);
  // The note takes the room the buttons leave, at its trailing edge, and wraps only when that
  // room is too narrow for one line.
  note_ = SystemLook::plainLabel({}, TextStyles::Font::caption, this, true);
  note_->setObjectName("recognizerNote");
  note_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  TextStyles::setSecondary(*note_);
  // The note has the row's only stretch, so the buttons keep their natural widths and stay at the
  // leading edge.
  layout->addWidget(note_, 1);

  connect(transcripts, &QPushButton::clicked, this, [&operations] { operations.openTranscripts(); });
  connect(diagnostics, &QPushButton::clicked, this, [&operations] { operations.showDiagnosticLog(); });
  connect(about, &QPushButton::clicked, this, [this] { state_.setAboutPresented(true); });
  // The function is moved into the connection and lives as long as it does. An empty one is
  // allowed and makes the button do nothing.
  connect(bugReport, &QPushButton::clicked, this, [open = std::move(openBugReport)] {
    if (open) open();
  });
  connect(tavros, &QPushButton::clicked, this, [this] { state_.setTavrosPresented(true); });
  // These are the three values that refresh reads; a further input to the note needs its signal
  // added here, or the text goes stale.
  whenChanged(state_, this, [this] { refresh(); }, &SessionState::bothRecognizersChanged,
              &SessionState::micCaptioningOffChanged, &SessionState::isCapturingChanged);
  refresh();
}

// The note is worked out afresh from the state each time, so no earlier text has to be remembered
// or cleared.
void FooterRow::refresh() {
  const std::string text = FooterNote::text(state_.bothRecognizers(), state_.micCaptioningOff(),
                                            state_.isCapturing());
  note_->setText(QString::fromStdString(text));
}

}  // namespace quillory
