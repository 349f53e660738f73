/*
 * Drives the real save dialog without a user. chooseLocation blocks while the dialog is open, so
 * each test first calls whenDialogShows to queue what should happen, and only then opens it. The
 * queued action runs inside the dialog's event loop and closes it, which lets the call return.
 */
#include "report/qt_save_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>
#include <functional>

#include "tests/report/qt_test_app.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

// Acts on the dialog once it is shown modally.
void whenDialogShows(std::function<void(QFileDialog&)> act) {
  auto poll = std::make_shared<std::function<void()>>();
  // The function refers to itself weakly, since a strong reference would be a cycle and leak. Each
  // waiting timer holds a strong one, which keeps it alive until the next try.
  std::weak_ptr<std::function<void()>> again = poll;
  *poll = [act, again] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      act(*dialog);
      return;
    }
    // Not open yet: look again in 10 ms.
    if (auto next = again.lock()) QTimer::singleShot(10, [next] { (*next)(); });
  };
  QTimer::singleShot(0, [poll] { (*poll)(); });
}

class QtSaveDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensureQtApplication(); }
  testing::TempDir desktop;
};

TEST_F(QtSaveDialogTest, OpensOnTheFolderWithTheNameAndGivesTheConfirmedZip) {
  QString directory;
  QStringList selected;
  whenDialogShows([&](QFileDialog& dialog) {
    // Read before the name is changed, so these show how the dialog opened.
    directory = dialog.directory().absolutePath();
    selected = dialog.selectedFiles();
    dialog.selectFile("Renamed report");
    static_cast<QDialog&>(dialog).accept();  // QFileDialog hides it; the override still runs
  });
  QtSaveDialog saveDialog;
  const auto chosen =
      saveDialog.chooseLocation(SaveDialogRequest{desktop.path(), "Quillory Bug Report.zip"});

  EXPECT_EQ(directory.toStdString(), desktop.path().string());
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(QFileInfo(selected[0]).fileName().toStdString(), "Quillory Bug Report.zip");
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, desktop / "Renamed report.zip");  // the zip extension is added
}

TEST_F(QtSaveDialogTest, CancelGivesNone) {
  whenDialogShows([](QFileDialog& dialog) { dialog.reject(); });
  QtSaveDialog saveDialog;
  EXPECT_EQ(saveDialog.chooseLocation(SaveDialogRequest{std::nullopt, "Quillory Bug Report.zip"}),
            std::nullopt);
}

}  // namespace
}  // namespace quillory
