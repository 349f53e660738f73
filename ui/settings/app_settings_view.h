#pragma once

#include <QWidget>
#include <string_view>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace quillory {

class AppPicker;
class ColorWell;
class SessionOperations;
class SessionState;

// The settings window's content: one scrolling form of titled sections (the tavro app, the
// names, the push-to-talk key, the caption colours, on test builds the test toggles, and the
// permissions). It keeps nothing of its own: every control shows and writes the session state
// and calls the session operations.
class AppSettingsView : public QWidget {
  Q_OBJECT

 public:
  AppSettingsView(SessionState& state, SessionOperations& operations, bool isTestBuild,
                  QWidget* parent = nullptr);

  // The sections by title, in the order shown.
  std::vector<QGroupBox*> sections() const;

 private:
  QGroupBox* addSection(QWidget* form, std::string_view title);
  void buildTavroApp(QGroupBox* section);
  void buildNames(QGroupBox* section);
  void buildAppearance(QGroupBox* section);
  void buildTestToggles(QGroupBox* section);
  void refreshColors();

  SessionState& state_;
  SessionOperations& operations_;
  std::vector<QGroupBox*> sections_;
  QWidget* appRow_ = nullptr;
  std::vector<ColorWell*> wells_;  // in the order of SettingsForm::colorWells
  QCheckBox* autoPunctuation_ = nullptr;
};

}  // namespace quillory
