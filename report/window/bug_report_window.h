#pragma once

#include <QList>
#include <QUrl>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/support/uuid.h"
#include "report/bug_report.h"
#include "report/machine_details.h"
#include "report/report_shot.h"
#include "report/zip_fallback.h"
#include "session/build_info.h"

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quillory {

class Clock;
class InputDeviceSource;
class ReportUploader;
class SaveDialog;
class ScreenshotDropZone;
class SessionOperations;
class SessionState;

// The content of the window "Report a Bug": the form, its screenshots and the diagnostic log
// switch, and Send, which archives the report and uploads it (or saves it when the upload
// fails). Every opening (a new bugReportGeneration) starts from an empty form; an upload that
// ends after the form was reset changes nothing in the new one.
class BugReportWindow : public QWidget {
  Q_OBJECT

 public:
  // The file importer: the chosen files, none when cancelled.
  using ScreenshotPicker = std::function<std::vector<std::filesystem::path>(QWidget* parent)>;

  struct Services {
    SessionState& state;
    SessionOperations& operations;
    BuildInfo build;
    ReportUploader& uploader;
    InputDeviceSource& inputDevice;
    // Names a report saved on the Desktop.
    const Clock& clock;
    // None: the user's Desktop folder, when it exists.
    ZipFallback::DesktopFolder desktop;
    // Shows a saved report in the file manager.
    ZipFallback::RevealFile reveal;
    // None: a file dialog over this window (for both).
    SaveDialog* saveDialog = nullptr;
    ScreenshotPicker pickScreenshots;
    MachineFiles machineFiles;
  };

  static constexpr const char* windowTitle = "Report a Bug";

  explicit BugReportWindow(Services services, QWidget* parent = nullptr);
  ~BugReportWindow() override;

  void resetForm();
  bool canSend() const;
  // The footer button: closes once sent, else sends.
  void sendOrClose();
  void send();
  // Dismisses this window and every other one titled "Report a Bug".
  void closeWindow();
  void addScreenshots(const std::vector<std::filesystem::path>& files);
  void addScreenshot(const std::filesystem::path& file);
  // Dropped file locations; each is attached on a later turn of the event loop.
  void handleDrop(const QList<QUrl>& urls);
  void removeShot(const Uuid& id);

  // Closes every window of the application titled "Report a Bug" (the delayed close after a
  // sent report); safe to call when none is left.
  static void closeAllWindows();

  const std::vector<ReportShot>& shots() const { return shots_; }
  const std::string& status() const { return status_; }
  const std::string& shotError() const { return shotError_; }
  const BugReportMachine& machine() const { return machine_; }
  bool sent() const { return sent_; }
  bool sending() const { return sending_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void build();
  QWidget* buildMachineBox();
  QWidget* buildScreenshots();
  QWidget* buildDiagnosticLog();
  QWidget* buildFooter();
  void pickScreenshots();
  BugReportMachine currentMachine();
  BugReport composedReport() const;
  void sendSucceeded(const std::string& id, std::uint64_t formGeneration);
  void sendFailed(const std::string& archive, std::uint64_t formGeneration);
  void saveZipFallback(const std::string& archive, std::uint64_t formGeneration);
  void showMachine();
  void showShots();
  void styleDropZone();
  void refresh();

  Services services_;
  std::unique_ptr<SaveDialog> ownSaveDialog_;

  BugReportMachine machine_;
  std::string status_;
  std::vector<ReportShot> shots_;
  std::string shotError_;
  bool pickingShot_ = false;
  bool dropTargeted_ = false;
  bool sent_ = false;
  bool sending_ = false;
  // Raised by every reset: an upload remembers the form it was sent from.
  std::uint64_t formGeneration_ = 0;
  // Closed by the app (not minimized) since the last reset: showing it again is an opening.
  bool closedSinceReset_ = false;

  QLineEdit* summary_ = nullptr;
  QPlainTextEdit* whatHappened_ = nullptr;
  QPlainTextEdit* steps_ = nullptr;
  QPlainTextEdit* expected_ = nullptr;
  QComboBox* category_ = nullptr;
  QLineEdit* contact_ = nullptr;
  std::vector<QLabel*> machineValues_;
  QPushButton* attach_ = nullptr;
  QHBoxLayout* thumbnails_ = nullptr;
  QWidget* thumbnailRow_ = nullptr;
  std::vector<QPushButton*> removeButtons_;
  ScreenshotDropZone* dropZone_ = nullptr;
  QLabel* shotErrorLabel_ = nullptr;
  QCheckBox* includeLog_ = nullptr;
  QLabel* logSize_ = nullptr;
  QPushButton* send_ = nullptr;
  QLabel* beside_ = nullptr;
};

}  // namespace quillory
