#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QApplication;
class QComboBox;
class QWidget;

namespace quillory {

class QuilloryApp;

namespace testing {

// The QApplication of the end-to-end tests: the app's own, on the X display of scripts/test.
QApplication& appApplication();

// One line of the transcript view as a person reads it: "time  speaker  body", or
// "speaker  body" while it is still being recognized.
struct ReadLine {
  std::string time;
  std::string speaker;
  std::string body;
  bool isFinal() const { return !time.empty(); }
  bool operator==(const ReadLine&) const = default;
};
std::vector<ReadLine> readTranscriptView(const QString& text);
// The final line of that speaker with exactly that body, or none.
const ReadLine* finalLineOf(const std::vector<ReadLine>& lines, const std::string& speaker,
                            const std::string& body);

// Works the real windows of a running app the way a person does, through QTest.
class AppDriver {
 public:
  explicit AppDriver(QuilloryApp& app) : app_(app) {}

  QWidget& mainWindow();
  // The window of that id while it is shown ("setup", "settings", "bug-report").
  QWidget* shownWindow(const char* id);
  // The widget of that object name inside `within`; a test failure when there is none.
  QWidget* find(QWidget& within, const char* name);

  // Picks the app in the tavro-app picker inside `within` with the keyboard; false when it is
  // not offered.
  bool pickApp(QWidget& within, const std::string& bundleID);
  // Picks the entry of that text in the picker of that name inside `within`, with the
  // keyboard; false when there is none.
  bool pickEntry(QWidget& within, const char* name, const QString& text);
  void click(QWidget& within, const char* name);
  // Types into the text field of that name inside `within`.
  void typeInto(QWidget& within, const char* name, const QString& text);
  // Types into the note field and presses Return.
  void logNote(const QString& text);

  std::vector<ReadLine> shownLines();
  QString transcriptText();
  QString status();

 private:
  // Steps through the picker with the keyboard, as a person does, until `wanted` holds.
  bool stepTo(QWidget& within, const char* name, const std::function<bool(const QComboBox&)>& wanted);

  QuilloryApp& app_;
};

// Saves the widget's picture under the build folder's screenshots/ as <name>.png.
QString saveAppScreenshot(QWidget& widget, const QString& name);

// The transcript files (*.log) under the Documents folder's product folder, oldest first.
std::vector<std::filesystem::path> transcriptFiles(const std::filesystem::path& documents);
std::vector<std::string> fileLines(const std::filesystem::path& file);

}  // namespace testing
}  // namespace quillory
