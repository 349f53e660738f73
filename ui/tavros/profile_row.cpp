/*
 * Builds one profile's row once and then keeps refilling it. Edits go out through the session
 * operations under the profile's id, and the row doesn't update itself from them: what it shows
 * comes in through showProfile(). The snapshot strip is the costly part, since it reads image
 * files, so it is rebuilt only when the list of file names differs from the one shown last.
 */
#include "ui/tavros/profile_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "session/session_operations.h"
#include "ui/forms/caption_color_picking.h"
#include "ui/forms/color_well.h"
#include "ui/forms/deferred_removal.h"
#include "ui/forms/text_styles.h"
#include "ui/tavros/picture.h"
#include "ui/tavros/pronoun_picker.h"
#include "ui/tavros/tavros_sheet_model.h"

namespace quillory {

namespace {

// Side of a snapshot's square in pixels, shared by the label, the scaled picture and the outline
// so that they line up.
constexpr int thumbnail = 72;

QPixmap circle(const CaptionColor& color) {
  QPixmap pixmap(14, 14);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(ColorWell::toQColor(color));
  // The circle is 13 wide in a 14 pixel square, which leaves half a pixel on each side for the
  // smoothed edge.
  painter.drawEllipse(QRectF(0.5, 0.5, 13, 13));
  return pixmap;
}

// An empty outlined square where a snapshot file could not be read.
QPixmap outline(const QColor& stroke) {
  QPixmap pixmap(thumbnail, thumbnail);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(stroke, 1));
  painter.setBrush(Qt::NoBrush);
  // A pen 1 wide is centred on its path, so a path from 0.5 to 71.5 covers whole pixels and stays
  // inside the 72 pixel square.
  painter.drawRoundedRect(QRectF(0.5, 0.5, thumbnail - 1, thumbnail - 1), 4, 4);
  return pixmap;
}

}  // namespace

// The name is remembered even while the user types, because focusOutEvent() falls back to it. An
// equal text isn't set again, which would move the cursor.
void ProfileNameField::setStoredName(const QString& name) {
  stored_ = name;
  if (!hasFocus() && text() != name) setText(name);
}

void ProfileNameField::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // setText() doesn't emit textEdited, so putting the stored name back sends no rename.
  if (text() != stored_) setText(stored_);
}

// Creates the controls empty; showProfile() has to follow before the row shows a profile.
// `addSnapshot` is called without a check, so it must hold a function.
ProfileRow::ProfileRow(const Uuid& id, SessionOperations& operations,
                       std::function<void(const Uuid&)> addSnapshot, QWidget* parent)
    : QWidget(parent), id_(id), operations_(operations) {
  setObjectName("profile-" + QString::fromStdString(id.text()));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  swatch_ = new QLabel(this);
  swatch_->setObjectName("swatch");
  swatch_->setFixedSize(14, 14);
  name_ = new ProfileNameField(this);
  name_->setObjectName("profileName");
  name_->setPlaceholderText("Name");
  name_->setAccessibleName("Name");
  pronoun_ = new PronounPicker(this);
  auto* reveal = new QPushButton("Show in Folder", this);
  reveal->setObjectName("showProfileFolder");
  // In a dialog, Return in the name field would otherwise press an auto-default button. The same
  // goes for the row's other buttons, of which two delete something.
  reveal->setAutoDefault(false);
  auto* remove = new QPushButton("Delete", this);
  remove->setObjectName("deleteProfile");
  remove->setAutoDefault(false);
  top->addWidget(swatch_);
  top->addWidget(name_, 1);
  top->addWidget(pronoun_);
  top->addWidget(reveal);
  top->addWidget(remove);
  column->addLayout(top);

  snapshotRow_ = new QWidget(this);
  auto* snapshotLine = new QHBoxLayout(snapshotRow_);
  snapshotLine->setContentsMargins(0, 0, 0, 0);
  snapshotLine->setSpacing(8);
  // The snapshots have a container of their own, so that rebuilding or hiding them leaves "Add
  // snapshot" in place.
  auto* items = new QWidget(snapshotRow_);
  items->setObjectName("snapshots");
  snapshots_ = new QHBoxLayout(items);
  snapshots_->setContentsMargins(0, 0, 0, 0);
  snapshots_->setSpacing(8);
  auto* add = new QPushButton("Add snapshot", snapshotRow_);
  add->setObjectName("addSnapshot");
  add->setAutoDefault(false);
  snapshotLine->addWidget(items);
  snapshotLine->addWidget(add);
  snapshotLine->addStretch(1);
  column->addWidget(snapshotRow_);

  auto* colorLine = new QHBoxLayout;
  auto* colorLabel = new QLabel("Color", this);
  color_ = new ColorWell("Color", this);
  color_->setObjectName("profileColor");
  colorLine->addWidget(colorLabel);
  colorLine->addWidget(color_);
  colorLine->addStretch(1);
  column->addLayout(colorLine);

  // Every keystroke reaches the model, which ignores a name that normalizes to nothing.
  connect(name_, &QLineEdit::textEdited, this,
          [this](const QString& text) { operations_.renameProfile(id_, text.toStdString()); });
  pronoun_->onChosen = [this](TavroPronoun pronoun) {
    operations_.setProfilePronoun(id_, pronoun);
  };
  // The picked colour is handed on as a hex string; the well and the swatch are set from the
  // profile in showProfile().
  color_->onPicked = [this](const auto& picked) {
    operations_.setProfileColor(id_, CaptionColorPicking::fromPicker(picked).hexString());
  };
  connect(reveal, &QPushButton::clicked, this, [this] { operations_.revealProfileFolder(id_); });
  connect(remove, &QPushButton::clicked, this, [this] { operations_.deleteProfile(id_); });
  connect(add, &QPushButton::clicked, this,
          [this, addSnapshot = std::move(addSnapshot)] { addSnapshot(id_); });
}

// Can be called as often as the profile is republished, even in the middle of typing: the name
// field protects the user's text, and unchanged snapshots aren't read again. The swatch and the
// colour well get the same colour, worked out from the profile and `tavroColor`.
void ProfileRow::showProfile(const TavroProfile& profile, const CaptionColor& tavroColor) {
  const CaptionColor color = profileColor(profile, tavroColor);
  swatch_->setPixmap(circle(color));
  color_->setColor(color);
  name_->setStoredName(QString::fromStdString(profile.name));
  pronoun_->setPronoun(profile.pronoun);
  // The flag matters for a profile without snapshots: its empty list equals the initial
  // shownSnapshots_, so without the flag the first call would skip showSnapshots() and the empty
  // container would stay visible.
  if (!snapshotsShown_ || profile.snapshots != shownSnapshots_) showSnapshots(profile.snapshots);
}

void ProfileRow::showSnapshots(const std::vector<std::string>& snapshots) {
  snapshotsShown_ = true;
  // Remembered by file name only, so a file that changes under the same name isn't noticed here.
  shownSnapshots_ = snapshots;
  // This may run inside the clicked signal of a snapshot's own "Delete".
  DeferredRemoval::clear(*snapshots_);
  QWidget* items = snapshots_->parentWidget();
  // No gap before "Add snapshot" when there is nothing to show.
  items->setVisible(!snapshots.empty());
  QColor stroke = palette().color(QPalette::WindowText);
  // The outline for missing pictures is the text colour at half strength, so it follows the
  // palette.
  stroke.setAlphaF(0.5f);
  for (const std::string& file : snapshots) {
    auto* item = new QWidget(items);
    item->setObjectName("snapshot");
    auto* stack = new QVBoxLayout(item);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    auto* picture = new QLabel(item);
    picture->setFixedSize(thumbnail, thumbnail);
    picture->setAlignment(Qt::AlignCenter);
    const QImage image = Picture::snapshot(operations_.profileFolder(id_), id_, file);
    // An unreadable file still gets its square and its "Delete", so the user can remove the entry.
    if (image.isNull()) {
      picture->setObjectName("missingSnapshot");
      picture->setPixmap(outline(stroke));
    } else {
      picture->setObjectName("snapshotPicture");
      // The proportions are kept, so a picture of 300 by 150 becomes 72 by 36 and is centred in
      // the square label.
      picture->setPixmap(Picture::fitted(image, QSize(thumbnail, thumbnail)));
    }
    auto* remove = new QPushButton("Delete", item);
    remove->setObjectName("deleteSnapshot");
    remove->setAutoDefault(false);
    TextStyles::setFont(*remove, TextStyles::Font::caption);
    stack->addWidget(picture, 0, Qt::AlignHCenter);
    stack->addWidget(remove, 0, Qt::AlignHCenter);
    snapshots_->addWidget(item);
    // `file` is captured as a copy, since the list it comes from can be replaced long before the
    // button is clicked.
    connect(remove, &QPushButton::clicked, this,
            [this, file] { operations_.removeSnapshot(id_, file); });
  }
}

}  // namespace quillory
