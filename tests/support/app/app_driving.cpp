/*
 * Works the app's real windows in end-to-end tests and reads back what they show. AppDriver finds
 * widgets by object name, sends them keyboard and mouse events through QTest, and turns the
 * transcript's text into ReadLine values. A missing widget is recorded as a test failure in
 * find(), and callers then handle the null it returns. The free functions create the one
 * QApplication, save screenshots and read the transcript files from disk.
 */
#include "tests/support/app/app_driving.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTextEdit>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "app/quillory_app.h"
#include "ui/application/ventrell_app.h"
#include "ui/application/window_registry.h"
#include "ui/main_window/main_window.h"
#include "ui/support/limited_lines_label.h"

namespace quillory::testing {

QApplication& appApplication() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  // Must come before the QApplication is constructed, since that is when Qt picks its platform
  // plugin.
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  // Static because QApplication keeps referring to argc and argv for as long as it lives.
  static int argc = 1;
  static char name[] = "quillory";
  static char* argv[] = {name, nullptr};
  auto* application = new QApplication(argc, argv);  // lives for the whole test run
  QuilloryApp::configureApplication();
  return *application;
}

std::vector<ReadLine> readTranscriptView(const QString& text) {
  // The speaker runs up to the first double space, so a name may contain single spaces: "15:06:42
  // Old Tavro  hello" gives the speaker "Old Tavro".
  static const QRegularExpression timed("^(\\d\\d:\\d\\d:\\d\\d)  ([^ ].*?)  (.*)$");
  static const QRegularExpression live("^([^ ].*?)  (.*)$");
  std::vector<ReadLine> lines;
  for (const QString& paragraph : text.split('\n')) {
    // Tried first because the untimed pattern also fits a finished line and would take "15:06:42"
    // for the speaker. Paragraphs that fit neither pattern are left out.
    if (const auto match = timed.match(paragraph); match.hasMatch()) {
      lines.push_back({match.captured(1).toStdString(), match.captured(2).toStdString(),
                       match.captured(3).toStdString()});
    } else if (const auto partial = live.match(paragraph); partial.hasMatch()) {
      lines.push_back({"", partial.captured(1).toStdString(), partial.captured(2).toStdString()});
    }
  }
  return lines;
}

// The result points into `lines`, so the caller must keep that vector alive and unchanged while
// using it.
const ReadLine* finalLineOf(const std::vector<ReadLine>& lines, const std::string& speaker,
                            const std::string& body) {
  for (const auto& line : lines) {
    if (line.isFinal() && line.speaker == speaker && line.body == body) return &line;
  }
  return nullptr;
}

QWidget& AppDriver::mainWindow() { return app_.windows().mainWindow(); }

QWidget* AppDriver::shownWindow(const char* id) {
  QWidget* window = app_.windows().windows().window(id);
  // A hidden window and an unknown id both give null.
  return window && window->isVisible() ? window : nullptr;
}

QWidget* AppDriver::find(QWidget& within, const char* name) {
  auto* widget = within.findChild<QWidget*>(name);
  // EXPECT records the failure but doesn't stop the test, so a null pointer can still be returned.
  EXPECT_NE(widget, nullptr) << "no " << name << " in " << within.objectName().toStdString();
  return widget;
}

bool AppDriver::pickApp(QWidget& within, const std::string& bundleID) {
  return stepTo(within, "tavroAppPicker", [&](const QComboBox& picker) {
    // Compares the entry's stored data and not its label, because the identifier needn't be what
    // the picker displays.
    return picker.currentData().toString().toStdString() == bundleID;
  });
}

bool AppDriver::pickEntry(QWidget& within, const char* name, const QString& text) {
  return stepTo(within, name, [&](const QComboBox& picker) { return picker.currentText() == text; });
}

bool AppDriver::stepTo(QWidget& within, const char* name,
                       const std::function<bool(const QComboBox&)>& wanted) {
  auto* picker = qobject_cast<QComboBox*>(find(within, name));
  if (!picker) return false;
  picker->setFocus();
  // Home goes to the first entry, so the search covers the list wherever the selection stood
  // before.
  QTest::keyClick(picker, Qt::Key_Home);
  // Allows one check more than there are entries. With three, they are checked after 0, 1 and 2
  // presses of Down, and the last check sees the end again. On success the picker stays on the
  // wanted entry.
  for (int step = 0; step <= picker->count(); ++step) {
    if (wanted(*picker)) return true;
    QTest::keyClick(picker, Qt::Key_Down);
  }
  return false;
}

void AppDriver::click(QWidget& within, const char* name) {
  auto* button = qobject_cast<QAbstractButton*>(find(within, name));
  ASSERT_NE(button, nullptr);
  // A click on a disabled button would be silently ignored, so it is reported here by name.
  ASSERT_TRUE(button->isEnabled()) << name << " is disabled";
  QTest::mouseClick(button, Qt::LeftButton);
}

void AppDriver::typeInto(QWidget& within, const char* name, const QString& text) {
  auto* field = qobject_cast<QLineEdit*>(find(within, name));
  ASSERT_NE(field, nullptr) << name;
  field->setFocus();
  // Doesn't clear the field first: the text goes in at the cursor.
  QTest::keyClicks(field, text);
}

void AppDriver::logNote(const QString& text) {
  typeInto(mainWindow(), "noteField", text);
  // Looks the field up again because a failed assertion in typeInto() leaves that function alone,
  // and this one carries on.
  if (QWidget* field = find(mainWindow(), "noteField")) QTest::keyClick(field, Qt::Key_Return);
}

QString AppDriver::transcriptText() {
  auto* view = qobject_cast<QTextEdit*>(find(mainWindow(), "transcript"));
  return view ? view->toPlainText() : QString();
}

std::vector<ReadLine> AppDriver::shownLines() { return readTranscriptView(transcriptText()); }

QString AppDriver::status() {
  auto* label = qobject_cast<LimitedLinesLabel*>(find(mainWindow(), "status"));
  return label ? label->text() : QString();
}

QString saveAppScreenshot(QWidget& widget, const QString& name) {
  const QString folder = QStringLiteral(QUILLORY_SCREENSHOT_DIR);
  QDir().mkpath(folder);
  const QString path = folder + "/" + name + ".png";
  EXPECT_TRUE(widget.grab().save(path)) << path.toStdString();
  return path;
}

std::vector<std::filesystem::path> transcriptFiles(const std::filesystem::path& documents) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  const auto folder = documents / "Quillory";
  // Uses the error-code forms so that a missing folder ends the loop at once with an empty list,
  // without throwing. A failure while stepping ends the search in the same way.
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file() && it->path().extension() == ".log") files.push_back(it->path());
  }
  // Ordered by last write and not by name, so back() is the file written most recently.
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    return std::filesystem::last_write_time(a) < std::filesystem::last_write_time(b);
  });
  return files;
}

std::vector<std::string> fileLines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  // A file that can't be opened gives an empty list, the same as an empty file.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace quillory::testing
