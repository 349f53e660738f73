/*
 * Shows either the list of saved profiles or the form that adds one, switched by the sheet model's
 * `adding` flag. User actions and capture answers change the model or call the session operations,
 * and render() then copies the model into the widgets. The profile rows take another path: session
 * signals lead to refreshProfiles(), which matches the rows to the session's profiles by id.
 * Snapshots arrive through callbacks that may outlive the sheet, so these test a weak pointer to
 * alive_ first.
 */
#include "ui/tavros/tavros_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <set>

#include "session/session_operations.h"
#include "session/session_state.h"
#include "ui/forms/caption_color_picking.h"
#include "ui/forms/color_well.h"
#include "ui/forms/deferred_removal.h"
#include "ui/forms/screen_fit.h"
#include "ui/forms/text_styles.h"
#include "ui/tavros/picture.h"
#include "ui/tavros/profile_row.h"
#include "ui/tavros/pronoun_picker.h"

namespace quillory {

namespace {

QPushButton* button(const QString& title, const QString& name, QWidget* parent) {
  auto* pushButton = new QPushButton(title, parent);
  pushButton->setObjectName(name);
  // A push button in a dialog is auto-default unless told otherwise and would take Return once
  // focused. With that off, render() alone decides which button Return presses.
  pushButton->setAutoDefault(false);
  return pushButton;
}

}  // namespace

TavrosSheet::TavrosSheet(SessionState& state, SessionOperations& operations, QWidget* parent)
    : QDialog(parent), state_(state), operations_(operations) {
  setObjectName("tavrosSheet");
  setWindowTitle("Tavros");
  setMinimumSize(ScreenFit::capped(QSize(520, 420)));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(12);

  auto* title = new QLabel("Tavros", this);
  TextStyles::setFont(*title, TextStyles::Font::title2);
  column->addWidget(title);
  auto* explanation = new QLabel(
      "Nothing is included. Add a tavro only if you want captions to recognize them from the "
      "window. With none, the name and color in the main window are used.",
      this);
  explanation->setWordWrap(true);
  TextStyles::setSecondary(*explanation);
  column->addWidget(explanation);

  pages_ = new QStackedWidget(this);
  listPage_ = new QWidget(pages_);
  listPage_->setObjectName("tavroList");
  formPage_ = new QWidget(pages_);
  formPage_->setObjectName("addTavroForm");
  buildList(listPage_);
  buildForm(formPage_);
  pages_->addWidget(listPage_);
  pages_->addWidget(formPage_);
  column->addWidget(pages_, 1);

  message_ = new QLabel(this);
  message_->setObjectName("message");
  // The message can be an error text from the session operations; as plain text, any markup
  // characters in it are shown as they are.
  message_->setTextFormat(Qt::PlainText);
  message_->setWordWrap(true);
  TextStyles::setSecondary(*message_);
  column->addWidget(message_);

  listFooter_ = new QWidget(this);
  auto* listLine = new QHBoxLayout(listFooter_);
  listLine->setContentsMargins(0, 0, 0, 0);
  auto* add = button(QString::fromUtf8("Add tavro\u2026"), "addTavro", listFooter_);
  add->setToolTip(add->text());
  auto* reveal = button("Show in Folder", "showTavrosFolder", listFooter_);
  done_ = button("Done", "done", listFooter_);
  listLine->addWidget(add);
  listLine->addWidget(reveal);
  listLine->addStretch(1);
  listLine->addWidget(done_);
  column->addWidget(listFooter_);

  formFooter_ = new QWidget(this);
  auto* formLine = new QHBoxLayout(formFooter_);
  formLine->setContentsMargins(0, 0, 0, 0);
  auto* cancel = button("Cancel", "cancel", formFooter_);
  save_ = button("Save", "save", formFooter_);
  formLine->addWidget(cancel);
  formLine->addStretch(1);
  formLine->addWidget(save_);
  column->addWidget(formFooter_);

  connect(add, &QPushButton::clicked, this, &TavrosSheet::startAdding);
  connect(reveal, &QPushButton::clicked, this, [this] { operations_.revealTavrosFolder(); });
  connect(done_, &QPushButton::clicked, this, &QDialog::accept);
  // Cancelling only leaves the form. The old draft does no harm, since both ways into the form
  // reset it.
  connect(cancel, &QPushButton::clicked, this, [this] {
    model_.cancel();
    render();
  });
  connect(save_, &QPushButton::clicked, this, &TavrosSheet::save);
  // Done, Escape and the window's close button all end here.
  connect(this, &QDialog::finished, this, [this] { state_.setTavrosPresented(false); });

  connect(&state_, &SessionState::profilesChanged, this, &TavrosSheet::refreshProfiles);
  connect(&state_, &SessionState::tavroColorChanged, this, &TavrosSheet::refreshProfiles);
  connect(&state_, &SessionState::presentAddTavroChanged, this, &TavrosSheet::prepareAddForm);
  // The signals report later changes only, so the state that already exists is read once here.
  // This also serves a request for the add form made before the sheet was built.
  refreshProfiles();
  prepareAddForm();
  render();
}

void TavrosSheet::buildList(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  noTavros_ = new QLabel("No tavros yet.", page);
  noTavros_->setObjectName("noTavros");
  noTavros_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  // The label and the scroll area have the same stretch, and refreshProfiles() shows just one of
  // them, so whichever is visible fills the page.
  layout->addWidget(noTavros_, 1);
  auto* scroll = new QScrollArea(page);
  profileScroll_ = scroll;
  scroll->setObjectName("profileScroll");
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  profileList_ = new QWidget(scroll);
  profileRows_ = new QVBoxLayout(profileList_);
  profileRows_->setContentsMargins(0, 0, 8, 0);
  profileRows_->setSpacing(16);
  // The stretch stays the last item and pushes the rows to the top; refreshProfiles() inserts rows
  // by index in front of it.
  profileRows_->addStretch(1);
  scroll->setWidget(profileList_);
  layout->addWidget(scroll, 1);
}

void TavrosSheet::buildForm(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  draftName_ = new QLineEdit(page);
  draftName_->setObjectName("draftName");
  draftName_->setPlaceholderText("Name");
  draftName_->setAccessibleName("Name");
  draftPronoun_ = new PronounPicker(page);
  auto* colorLine = new QHBoxLayout;
  colorLine->addWidget(new QLabel("Color", page));
  draftColor_ = new ColorWell("Color", page);
  draftColor_->setObjectName("draftColor");
  colorLine->addWidget(draftColor_);
  colorLine->addStretch(1);
  auto* capture = button("Capture snapshot", "captureSnapshot", page);
  draftPicture_ = new QLabel(page);
  draftPicture_->setObjectName("draftPicture");
  draftPicture_->setFixedSize(120, 160);
  draftPicture_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout->addWidget(draftName_);
  layout->addWidget(draftPronoun_, 0, Qt::AlignLeft);
  layout->addLayout(colorLine);
  layout->addWidget(capture, 0, Qt::AlignLeft);
  layout->addWidget(draftPicture_);
  layout->addStretch(1);

  // textEdited is emitted for typing and not for setText(), so the setText() in render() does not
  // come back here. The render() call is needed because the name decides whether Save is enabled.
  connect(draftName_, &QLineEdit::textEdited, this, [this](const QString& name) {
    model_.draftName = name.toStdString();
    render();
  });
  // No render() here: the picker already shows the choice, and canSave() does not depend on the
  // pronoun.
  draftPronoun_->onChosen = [this](TavroPronoun pronoun) { model_.draftPronoun = pronoun; };
  draftColor_->onPicked = [this](const auto& picked) {
    model_.draftColor = CaptionColorPicking::fromPicker(picked);
    render();
  };
  connect(capture, &QPushButton::clicked, this, &TavrosSheet::captureSnapshot);
}

void TavrosSheet::prepareAddForm() {
  // Runs again when the request is cleared below; then there is nothing to do.
  if (!state_.presentAddTavro()) return;
  // The snapshot is handed to the draft before it is cleared from the session state; in the other
  // order the form would open without a picture.
  model_.prepareAddForm(state_.pendingSnapshot(), state_.tavroColor(), state_.isCapturing());
  state_.setPendingSnapshot(std::nullopt);
  state_.setPresentAddTavro(false);
  render();
}

// Opens the form with an empty draft in the current tavro colour. Unlike prepareAddForm(), it
// leaves no message about a missing snapshot, since none has been tried yet.
void TavrosSheet::startAdding() {
  model_.startAdding(state_.tavroColor());
  operations_.logTavroFormShown();
  render();
  // Focus moves after render() has brought the form page to the front, so the name can be typed at
  // once.
  draftName_->setFocus();
}

void TavrosSheet::save() {
  // The image is dereferenced below, so its absence must end the call here. The name is checked by
  // canSave(), which render() uses to enable the button.
  if (!model_.draftImage) return;
  // addTavro() answers with an error text or nothing. On an error the model keeps the form open
  // with its draft, so the user can correct it and save again.
  model_.saved(operations_.addTavro(model_.draftName, model_.draftPronoun, *model_.draftImage,
                                    model_.draftColor));
  render();
}

void TavrosSheet::captureSnapshot() {
  operations_.chosenAppWindowImage(
      [this, alive = std::weak_ptr<int>(alive_)](std::optional<BitmapImage> image) {
        // alive_ is a member, so the weak pointer expires with the sheet. This test has to come
        // before any use of `this`, which would dangle by then.
        if (alive.expired()) return;
        // isCapturing() is read when the answer arrives, not when the button was pressed, so the
        // message fits the session as it is now.
        model_.captured(std::move(image), state_.isCapturing());
        render();
      });
}

// Takes a new snapshot for a saved profile. The callback keeps its own copy of the id, because the
// row that supplied the reference may be deleted before the answer comes. The draft is not
// touched; only the message line changes.
void TavrosSheet::captureProfileSnapshot(const Uuid& id) {
  operations_.chosenAppWindowImage(
      [this, id, alive = std::weak_ptr<int>(alive_)](std::optional<BitmapImage> image) {
        if (alive.expired()) return;
        if (image) {
          model_.profileSnapshotAdded(operations_.addSnapshot(*image, id));
        } else {
          model_.profileSnapshotMissing(state_.isCapturing());
        }
        render();
      });
}

// Matches the rows to the session's profiles in two passes: first rows whose profile is gone are
// dropped, then each profile gets its row, new or reused, at its position. Reusing rows by id
// keeps an edit in progress alive when another profile changes.
void TavrosSheet::refreshProfiles() {
  const auto& profiles = state_.profiles();
  std::set<Uuid> listed;
  for (const auto& profile : profiles) listed.insert(profile.id);
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (listed.count(it->first)) {
      ++it;
      continue;
    }
    // The row's own "Delete" may be what removed it.
    profileRows_->removeWidget(it->second);
    DeferredRemoval::remove(it->second);
    // erase() returns the next iterator; the erased one must not be advanced.
    it = rows_.erase(it);
  }
  int position = 0;
  for (const auto& profile : profiles) {
    // operator[] adds a null entry for an unknown id, and the reference lets the new row be stored
    // straight into it.
    ProfileRow*& row = rows_[profile.id];
    if (!row) {
      row = new ProfileRow(profile.id, operations_,
                           [this](const Uuid& id) { captureProfileSnapshot(id); }, profileList_);
    }
    // Rows follow the model's order; moving one keeps its field's focus and text.
    profileRows_->removeWidget(row);
    // Positions below this one are already final. With rows A, B and profiles B, A: B is taken out
    // and put at 0, giving B, A; then A is taken out and put at 1, with the stretch still last.
    // For a new row the removal does nothing.
    profileRows_->insertWidget(position++, row);
    // The tavro colour is passed to each row, which is why tavroColorChanged also leads to this
    // method.
    row->showProfile(profile, state_.tavroColor());
  }
  noTavros_->setVisible(profiles.empty());
  profileScroll_->setVisible(!profiles.empty());
}

// Copies the whole model into the widgets and must follow each model change that should be seen.
// It can be repeated freely, because the setters used here do not report back as user edits.
void TavrosSheet::render() {
  pages_->setCurrentWidget(model_.adding ? formPage_ : listPage_);
  listFooter_->setVisible(!model_.adding);
  formFooter_->setVisible(model_.adding);
  // The default button (Return) is the one of the footer shown.
  done_->setDefault(!model_.adding);
  save_->setDefault(model_.adding);
  save_->setEnabled(model_.canSave());

  const QString name = QString::fromStdString(model_.draftName);
  // setText() moves the cursor to the end. Skipping it when the text already matches lets the user
  // type in the middle of the name.
  if (draftName_->text() != name) draftName_->setText(name);
  draftPronoun_->setPronoun(model_.draftPronoun);
  draftColor_->setColor(model_.draftColor);
  if (model_.draftImage) {
    draftPicture_->setPixmap(
        Picture::fitted(Picture::fromBitmap(*model_.draftImage), QSize(120, 120)));
    draftPicture_->show();
  } else {
    draftPicture_->clear();
    draftPicture_->hide();
  }
  message_->setText(QString::fromStdString(model_.message));
  message_->setVisible(!model_.message.empty());
}

}  // namespace quillory
