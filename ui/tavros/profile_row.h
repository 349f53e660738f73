#pragma once

#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "core/appearance/caption_color.h"
#include "core/appearance/tavro_profile.h"

class QHBoxLayout;
class QLabel;

namespace quillory {

class ColorWell;
class PronounPicker;
class SessionOperations;

// The name field of a profile row. The model stores the normalized name, so while the user
// types the field keeps their text ("Mary " on the way to "Mary Ann"); it shows the stored name
// again once it loses the focus.
class ProfileNameField : public QLineEdit {
  Q_OBJECT

 public:
  using QLineEdit::QLineEdit;

  // The stored name: shown at once unless the user is typing here.
  void setStoredName(const QString& name);

 protected:
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QString stored_;
};

// One saved profile in the tavros sheet, edited in place: every change goes to the session
// model at once, and the row shows the profile as the model republishes it.
class ProfileRow : public QWidget {
  Q_OBJECT

 public:
  ProfileRow(const Uuid& id, SessionOperations& operations,
             std::function<void(const Uuid&)> addSnapshot, QWidget* parent = nullptr);

  void showProfile(const TavroProfile& profile, const CaptionColor& tavroColor);
  const Uuid& id() const { return id_; }

 private:
  void showSnapshots(const std::vector<std::string>& snapshots);

  Uuid id_;
  SessionOperations& operations_;
  QLabel* swatch_ = nullptr;
  ProfileNameField* name_ = nullptr;
  PronounPicker* pronoun_ = nullptr;
  ColorWell* color_ = nullptr;
  QWidget* snapshotRow_ = nullptr;
  QHBoxLayout* snapshots_ = nullptr;
  std::vector<std::string> shownSnapshots_;
  bool snapshotsShown_ = false;
};

}  // namespace quillory
