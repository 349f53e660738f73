#pragma once

#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "ui/main_window/tavro_rows_model.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace quillory {

class ColorDot;
class LevelMeter;
class SessionOperations;
class SubmitField;
class SessionState;

// The tavro picker, the two level meters and, while a profile is active, its colour and a
// line about it.
class TavroRow : public QWidget {
  Q_OBJECT

 public:
  TavroRow(SessionState& state, SessionOperations& operations, QWidget* parent = nullptr);

  const std::vector<TavroPicker::Option>& options() const { return options_; }

 private:
  void refreshPicker();
  void refreshActive();

  SessionState& state_;
  SessionOperations& operations_;
  std::vector<TavroPicker::Option> options_;
  QComboBox* picker_;
  LevelMeter* tavroMeter_;
  LevelMeter* meMeter_;
  QWidget* activeLine_;
  ColorDot* swatch_;
  QLabel* activeNote_;
};

// "New tavro?" with the button that opens the add-tavro form.
class NewTavroPromptView : public QWidget {
  Q_OBJECT

 public:
  explicit NewTavroPromptView(SessionOperations& operations, QWidget* parent = nullptr);
};

// The offer to add a picture of the tavro app's window to a profile.
class SnapshotBannerView : public QWidget {
  Q_OBJECT

 public:
  SnapshotBannerView(SessionState& state, SessionOperations& operations, QWidget* parent = nullptr);

 private:
  class Thumbnail;
  void refresh();

  SessionState& state_;
  Thumbnail* thumbnail_;
  QLabel* text_;
};

class NoteRow : public QWidget {
  Q_OBJECT

 public:
  NoteRow(SessionState& state, SessionOperations& operations, QWidget* parent = nullptr);

  QLineEdit* field() const;

 private:
  void refresh();

  SessionState& state_;
  // Its Return logs the note and goes no further: the window's default button (Start/Stop)
  // must not take it too.
  SubmitField* field_;
  QPushButton* log_;
};

// Transcripts folder, diagnostic log, About, Report a Bug and Tavros, and a note about the
// recognizers.
class FooterRow : public QWidget {
  Q_OBJECT

 public:
  FooterRow(SessionState& state, SessionOperations& operations,
            std::function<void()> openBugReport, QWidget* parent = nullptr);

 private:
  void refresh();

  SessionState& state_;
  QLabel* note_;
};

}  // namespace quillory
