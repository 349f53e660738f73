#pragma once

#include <QDialog>
#include <map>

#include "core/support/uuid.h"
#include "ui/tavros/tavros_sheet_model.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace quillory {

class ColorWell;
class ProfileRow;
class PronounPicker;
class SessionOperations;
class SessionState;

// The tavros sheet: the saved profiles, each edited in place, or the form that adds one from a
// snapshot of the tavro app's window. Every change is the session model's at once; the sheet
// keeps only the draft and its message. Every way of closing it clears tavrosPresented.
class TavrosSheet : public QDialog {
  Q_OBJECT

 public:
  TavrosSheet(SessionState& state, SessionOperations& operations, QWidget* parent = nullptr);

  const TavrosSheetModel& model() const { return model_; }

 private:
  void buildList(QWidget* page);
  void buildForm(QWidget* page);
  void prepareAddForm();
  void startAdding();
  void save();
  void captureSnapshot();
  void captureProfileSnapshot(const Uuid& id);
  void refreshProfiles();
  void render();

  SessionState& state_;
  SessionOperations& operations_;
  TavrosSheetModel model_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  QStackedWidget* pages_ = nullptr;
  QWidget* listPage_ = nullptr;
  QWidget* formPage_ = nullptr;
  QLabel* noTavros_ = nullptr;
  QWidget* profileScroll_ = nullptr;
  QWidget* profileList_ = nullptr;
  QVBoxLayout* profileRows_ = nullptr;
  std::map<Uuid, ProfileRow*> rows_;
  QLineEdit* draftName_ = nullptr;
  PronounPicker* draftPronoun_ = nullptr;
  ColorWell* draftColor_ = nullptr;
  QLabel* draftPicture_ = nullptr;
  QLabel* message_ = nullptr;
  QWidget* listFooter_ = nullptr;
  QWidget* formFooter_ = nullptr;
  QPushButton* done_ = nullptr;
  QPushButton* save_ = nullptr;
};

}  // namespace quillory
