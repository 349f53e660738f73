/*
 * Runs the bug-report form from typing to upload, with a saved zip when the upload fails. The
 * member fields hold the state and refresh() copies it to the controls, so a change of state must
 * be followed by refresh(). send() freezes the report, log and shots into an archive, and the
 * answer arrives later in sendSucceeded() or sendFailed(). formGeneration_ ties that answer to the
 * form it came from: resetForm() raises it, and a stale answer may no longer change the form.
 */
#include "report/window/bug_report_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <system_error>
#include <type_traits>
#include <variant>

#include "core/support/durable_file.h"
#include "report/bug_report_log.h"
#include "report/desktop_folder.h"
#include "report/log_size_text.h"
#include "report/qt_save_dialog.h"
#include "report/report_archive.h"
#include "report/report_uploader.h"
#include "report/screenshot_attachment.h"
#include "report/window/bug_report_form_view.h"
#include "report/window/screenshot_drop_zone.h"
#include "session/session_operations.h"
#include "session/session_state.h"

namespace quillory {

namespace {

constexpr int padding = 20;
constexpr int itemSpacing = 12;
constexpr QSize thumbnailSize(96, 72);

QString text(std::string_view value) {
  return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

std::string text(const QString& value) { return value.toStdString(); }

// The system's text styles, relative to the body font as the desktop sets it.
enum class TextStyle { title2, callout, caption };

QFont styleFont(TextStyle style) {
  QFont font = QApplication::font();
  // pointSizeF() is -1 for a font set in pixels, hence the fallback. The ratios take a 13-point
  // body as their base: it gives 17, 12 and 10 points, and a 10-point body gives a title of about
  // 13.1.
  const double body = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
  switch (style) {
    case TextStyle::title2:
      font.setPointSizeF(body * 17.0 / 13.0);
      font.setWeight(QFont::DemiBold);
      break;
    case TextStyle::callout:
      font.setPointSizeF(body * 12.0 / 13.0);
      break;
    case TextStyle::caption:
      font.setPointSizeF(body * 10.0 / 13.0);
      break;
  }
  return font;
}

// The text colour at an opacity, as a style sheet colour.
QString primary(const QWidget& widget, double opacity) {
  QColor color = widget.palette().color(QPalette::WindowText);
  color.setAlphaF(float(opacity));
  // HexArgb puts the alpha first, as in #0dRRGGBB for 5 percent, which is the order Qt style
  // sheets read.
  return color.name(QColor::HexArgb);
}

QString accent(const QWidget& widget, double opacity) {
  QColor color = widget.palette().color(QPalette::Highlight);
  color.setAlphaF(float(opacity));
  return color.name(QColor::HexArgb);
}

// The dimmed colour is computed from the palette as it is now and set on the widget, so call it
// once for each widget: a second call would start from the dimmed colour and set the same alpha
// again.
void makeSecondary(QWidget& widget) {
  QPalette palette = widget.palette();
  QColor color = palette.color(QPalette::WindowText);
  color.setAlphaF(0.55f);
  palette.setColor(QPalette::WindowText, color);
  widget.setPalette(palette);
}

QLabel* styledLabel(const QString& value, TextStyle style, bool secondary, QWidget* parent) {
  auto* label = new QLabel(parent);
  // Values from outside (a device's description, an error with a path) are shown as typed,
  // never read as markup.
  label->setTextFormat(Qt::PlainText);
  label->setText(value);
  label->setFont(styleFont(style));
  label->setWordWrap(true);
  if (secondary) makeSecondary(*label);
  return label;
}

// The layout has no parent yet; the caller must hand it to a widget or another layout, which then
// owns it.
QVBoxLayout* column(int spacing) {
  auto* layout = new QVBoxLayout;
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

// A labelled field or editor: the label in the caption style over it. A single-line field
// shows the label as its placeholder too.
template <typename Field>
Field* labelled(QVBoxLayout& form, const QString& label, const QString& name, QWidget* parent) {
  auto* group = column(4);
  group->addWidget(styledLabel(label, TextStyle::caption, true, parent));
  auto* field = new Field(parent);
  field->setObjectName(name);
  // Checked at compile time, so a further field type can be used here even if it has no
  // placeholder.
  if constexpr (std::is_same_v<Field, QLineEdit>) field->setPlaceholderText(label);
  group->addWidget(field);
  form.addLayout(group);
  return field;
}

QPlainTextEdit* labelledEditor(QVBoxLayout& form, const QString& label, const QString& name,
                               QWidget* parent) {
  auto* editor = labelled<QPlainTextEdit>(form, label, name, parent);
  // Tab moves to the next field instead of typing a tab character, as it does in the single-line
  // fields.
  editor->setTabChangesFocus(true);
  editor->setFixedHeight(72);
  // The selector names this one editor, so the border does not spread to its scroll bars and other
  // children. 0.55 * 0.4 is 22 percent of the text colour.
  editor->setStyleSheet(QString("QPlainTextEdit#%1 { border: 1px solid %2; border-radius: 6px; }")
                            .arg(name, primary(*parent, 0.55 * 0.4)));
  return editor;
}

QPushButton* button(const QString& title, const QString& name, QWidget* parent) {
  auto* button = new QPushButton(title, parent);
  button->setObjectName(name);
  button->setToolTip(title);
  return button;
}

// A file the log location names, read whole; none when there is no such file or it cannot be
// read (the report then goes without it, as it says nothing of the failure).
std::optional<std::string> readLog(const std::string& location) {
  if (location.empty()) return std::nullopt;
  std::error_code error;
  // With an error_code a missing or unreachable path gives false here instead of an exception.
  if (!std::filesystem::is_regular_file(location, error)) return std::nullopt;
  try {
    return DurableFile::read(location);
  } catch (const FileError&) {
    return std::nullopt;
  }
}

std::vector<std::filesystem::path> pickWithFileDialog(QWidget* parent) {
  // Cancelling gives an empty list, which later adds nothing. The filter spells out both letter
  // cases for dialogs that match it case-sensitively; it only narrows the list, since attaching
  // judges a file by its bytes.
  const QStringList chosen = QFileDialog::getOpenFileNames(
      parent, QString::fromUtf8("Attach Screenshot\u2026"), QString(),
      "Screenshots (*.png *.PNG *.jpg *.JPG *.jpeg *.JPEG *.gif *.GIF *.heic *.HEIC)");
  std::vector<std::filesystem::path> files;
  for (const QString& file : chosen) files.emplace_back(file.toStdString());
  return files;
}

}  // namespace

BugReportWindow::BugReportWindow(Services services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
  setObjectName("bugReportWindow");
  setWindowTitle(windowTitle);
  // Services left empty get the real implementations. The window owns its default dialog through
  // ownSaveDialog_, while services_.saveDialog stays a plain pointer that may point to a dialog
  // owned elsewhere.
  if (!services_.saveDialog) {
    ownSaveDialog_ = std::make_unique<QtSaveDialog>(this);
    services_.saveDialog = ownSaveDialog_.get();
  }
  if (!services_.pickScreenshots) services_.pickScreenshots = pickWithFileDialog;
  if (!services_.desktop) services_.desktop = userDesktopFolder;
  // The widgets must exist before the first reset, which writes to nearly all of them. The machine
  // box is built with empty values and is filled by that reset.
  build();
  connect(&services_.state, &SessionState::bugReportGenerationChanged, this,
          &BugReportWindow::resetForm);
  resetForm();
}

BugReportWindow::~BugReportWindow() = default;

void BugReportWindow::build() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName("scroll");
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  outer->addWidget(scroll);

  auto* content = new QWidget(scroll);
  content->setObjectName("content");
  content->setMinimumSize(520, 640);
  auto* form = column(itemSpacing);
  form->setContentsMargins(padding, padding, padding, padding);
  content->setLayout(form);

  form->addWidget(styledLabel("Report a bug", TextStyle::title2, false, content));
  // The product's own sentence names the computer it runs on.
  form->addWidget(styledLabel("This is what gets sent. Nothing leaves this computer until you "
                              "press Send.",
                              TextStyle::callout, true, content));
  form->addWidget(buildMachineBox());
  summary_ = labelled<QLineEdit>(*form, "Summary (required)", "summary", content);
  whatHappened_ = labelledEditor(*form, "What happened (required)", "whatHappened", content);
  steps_ = labelledEditor(*form, "Steps to reproduce", "steps", content);
  expected_ = labelledEditor(*form, "Expected result", "expected", content);

  auto* categoryRow = new QHBoxLayout;
  categoryRow->setSpacing(8);
  categoryRow->addWidget(new QLabel("Category", content));
  category_ = new QComboBox(content);
  category_->setObjectName("category");
  // Items are added in the order of allBugReportCategories because composedReport() uses the
  // selected index to look up that same array.
  for (BugReportCategory category : allBugReportCategories) category_->addItem(text(toText(category)));
  categoryRow->addWidget(category_);
  categoryRow->addStretch();
  form->addLayout(categoryRow);

  contact_ = labelled<QLineEdit>(*form, "Contact email", "contact", content);
  form->addWidget(buildScreenshots());
  form->addWidget(buildDiagnosticLog());
  form->addWidget(buildFooter());
  form->addStretch();
  // Done after the content has its layout: QScrollArea needs that to size and show the widget. It
  // also takes ownership of it.
  scroll->setWidget(content);

  // Only the two required fields are watched, as they are the only typed text refresh() looks at.
  // Connecting last means no signal can reach refresh() while controls are still missing.
  connect(summary_, &QLineEdit::textChanged, this, &BugReportWindow::refresh);
  connect(whatHappened_, &QPlainTextEdit::textChanged, this, &BugReportWindow::refresh);
}

QWidget* BugReportWindow::buildMachineBox() {
  auto* box = new QFrame(this);
  box->setObjectName("machineBox");
  box->setStyleSheet(QString("QFrame#machineBox { background: %1; border-radius: 8px; }")
                         .arg(primary(*this, 0.05)));
  auto* rows = new QGridLayout(box);
  rows->setContentsMargins(10, 10, 10, 10);
  rows->setVerticalSpacing(4);
  rows->setHorizontalSpacing(0);
  rows->setColumnMinimumWidth(0, 140);
  rows->setColumnStretch(1, 1);
  int row = 0;
  for (const auto& [label, value] : machineRows(machine_)) {
    auto* name = styledLabel(text(label), TextStyle::callout, true, box);
    name->setWordWrap(false);
    auto* shown = styledLabel(QString(), TextStyle::callout, false, box);
    // Gives names such as "machineSpeechRecognition", so each value can be found by its label.
    shown->setObjectName("machine" + text(label).remove(' '));
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rows->addWidget(name, row, 0, Qt::AlignLeft | Qt::AlignTop);
    rows->addWidget(shown, row, 1, Qt::AlignLeft | Qt::AlignTop);
    // Kept in row order; showMachine() matches values to labels by position alone.
    machineValues_.push_back(shown);
    ++row;
  }
  return box;
}

QWidget* BugReportWindow::buildScreenshots() {
  auto* section = new QWidget(this);
  auto* layout = column(8);
  section->setLayout(layout);

  auto* attachRow = new QHBoxLayout;
  attachRow->setSpacing(8);
  attach_ = button(QString::fromUtf8("Attach Screenshot\u2026"), "attach", section);
  connect(attach_, &QPushButton::clicked, this, &BugReportWindow::pickScreenshots);
  attachRow->addWidget(attach_);
  attachRow->addWidget(
      styledLabel("PNG, JPEG, HEIC, or GIF. Up to 3, 5 MB each.", TextStyle::caption, true, section),
      1);
  layout->addLayout(attachRow);

  thumbnailRow_ = new QWidget(section);
  thumbnailRow_->setObjectName("thumbnails");
  thumbnails_ = new QHBoxLayout(thumbnailRow_);
  thumbnails_->setContentsMargins(0, 0, 0, 0);
  thumbnails_->setSpacing(8);
  layout->addWidget(thumbnailRow_);

  dropZone_ = new ScreenshotDropZone(section);
  dropZone_->setObjectName("dropZone");
  dropZone_->setFont(styleFont(TextStyle::caption));
  dropZone_->setAlignment(Qt::AlignCenter);
  dropZone_->setMinimumHeight(36);
  makeSecondary(*dropZone_);
  styleDropZone();
  // The signal may repeat the current value, and the guard then saves a needless restyle. The
  // colour is set by styleDropZone() and the text by refresh(), so both are needed.
  connect(dropZone_, &ScreenshotDropZone::targetedChanged, this, [this](bool targeted) {
    if (targeted == dropTargeted_) return;
    dropTargeted_ = targeted;
    styleDropZone();
    refresh();
  });
  connect(dropZone_, &ScreenshotDropZone::dropped, this, &BugReportWindow::handleDrop);
  layout->addWidget(dropZone_);

  shotErrorLabel_ = styledLabel(QString(), TextStyle::caption, false, section);
  shotErrorLabel_->setObjectName("shotError");
  QPalette orange = shotErrorLabel_->palette();
  orange.setColor(QPalette::WindowText, QColor(230, 120, 0));
  shotErrorLabel_->setPalette(orange);
  layout->addWidget(shotErrorLabel_);
  return section;
}

QWidget* BugReportWindow::buildDiagnosticLog() {
  auto* section = new QWidget(this);
  auto* layout = column(4);
  section->setLayout(layout);
  includeLog_ = new QCheckBox("Include diagnostic log", section);
  includeLog_->setObjectName("includeLog");
  layout->addWidget(includeLog_);

  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  // Starts empty; refresh() fills it from the log path the session state holds.
  logSize_ = styledLabel(QString(), TextStyle::caption, true, section);
  logSize_->setObjectName("logSize");
  logSize_->setWordWrap(false);
  row->addWidget(logSize_, 0, Qt::AlignVCenter);
  auto* showLog = button("Show log", "showLog", section);
  connect(showLog, &QPushButton::clicked, this,
          [this] { services_.operations.showDiagnosticLog(); });
  row->addWidget(showLog, 0, Qt::AlignVCenter);
  row->addStretch();
  layout->addLayout(row);
  layout->addWidget(
      styledLabel("The log may include recent caption text.", TextStyle::caption, true, section));
  return section;
}

QWidget* BugReportWindow::buildFooter() {
  auto* footer = new QWidget(this);
  auto* row = new QHBoxLayout(footer);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  send_ = button(text(BugReportFormView::sendTitleText), "send", footer);
  connect(send_, &QPushButton::clicked, this, &BugReportWindow::sendOrClose);
  row->addWidget(send_, 0, Qt::AlignTop);
  beside_ = styledLabel(QString(), TextStyle::callout, true, footer);
  beside_->setObjectName("beside");
  // Room for three lines and 2 pixels more: a line spacing of 16 gives 50. A longer text is cut
  // off here, but refresh() puts all of it in the tooltip.
  beside_->setMaximumHeight(QFontMetrics(beside_->font()).lineSpacing() * 3 + 2);
  row->addWidget(beside_, 1, Qt::AlignTop);
  // Keeps the button at its own width while nothing stands beside it.
  row->addStretch(0);
  return footer;
}

void BugReportWindow::resetForm() {
  // Raised before anything is cleared, so an upload still under way no longer matches this form
  // when it ends.
  ++formGeneration_;
  closedSinceReset_ = false;
  // Clearing a filled required field fires refresh() at once, with the rest of the form still half
  // reset. The refresh() at the end settles what is shown.
  summary_->clear();
  whatHappened_->clear();
  steps_->clear();
  expected_->clear();
  category_->setCurrentIndex(0);
  contact_->clear();
  includeLog_->setChecked(true);
  status_.clear();
  shots_.clear();
  shotError_.clear();
  sent_ = false;
  // Lets a new report be sent even if the upload of the earlier one has not ended.
  sending_ = false;
  machine_ = currentMachine();
  showMachine();
  showShots();
  refresh();
}

bool BugReportWindow::canSend() const {
  return BugReport::isValid(text(summary_->text()), text(whatHappened_->toPlainText()));
}

// One button has both jobs; its title changes with the same `sent_` flag that decides here.
void BugReportWindow::sendOrClose() {
  if (sent_) {
    closeWindow();
  } else {
    send();
  }
}

BugReport BugReportWindow::composedReport() const {
  return BugReport{text(summary_->text()),
                   text(whatHappened_->toPlainText()),
                   text(steps_->toPlainText()),
                   text(expected_->toPlainText()),
                   allBugReportCategories[static_cast<size_t>(std::max(0, category_->currentIndex()))],
                   text(contact_->text()),
                   machine_,
                   includeLog_->isChecked()};
}

void BugReportWindow::send() {
  // The button is off meanwhile; a second upload of the same form would be a double report.
  if (sending_ || sent_) return;
  // Collected again because a permission or the input device may have changed since the form was
  // opened. Showing it first keeps the box equal to what the report contains.
  machine_ = currentMachine();
  showMachine();
  const BugReport report = composedReport();
  // refresh() already shows the message beside the button, so there is nothing more to report
  // here.
  if (BugReport::validationMessage(report.summary, report.whatHappened)) return;

  // The archive holds the report text first, then the log if it was wanted and readable, then the
  // shots in the order of attaching.
  std::vector<ArchiveEntry> entries{{std::string(BugReport::reportFileName), report.reportText()}};
  if (report.includesLog) {
    if (auto log = readLog(services_.state.diagnosticLogPath())) {
      entries.push_back({std::string(BugReport::logFileName), std::move(*log)});
    }
  }
  std::vector<std::string> screenshots;
  // The bytes are copied, not moved, because the form goes on showing these shots. They travel
  // twice: inside the archive and as separate screenshots.
  for (const ReportShot& shot : shots_) {
    entries.push_back({shot.filename, shot.data});
    screenshots.push_back(shot.data);
  }
  std::string archive = ReportArchive::zip(entries);

  // Set before the upload starts, so the button is already off and a second press cannot get past
  // the check at the top.
  sending_ = true;
  status_ = std::string(BugReport::sendingStatus);
  refresh();
  services_.operations.logDiagnostic(BugReportLog::sendStarted(archive.size()));

  // Copied now, since the member may have moved on by the time the answer comes.
  const std::uint64_t generation = formGeneration_;
  // Becomes null when the window is destroyed, which the callback checks before it touches any
  // member.
  QPointer<BugReportWindow> self(this);
  services_.uploader.send(
      UploadRequest{archive, report, std::move(screenshots)},
      [self, generation, archive](const UploadOutcome& outcome) {
        if (!self) return;
        if (outcome.reportId) {
          self->sendSucceeded(*outcome.reportId, generation);
        } else {
          self->sendFailed(archive, generation);
        }
      });
}

// An upload that ends after the form was reset belongs to a report the user has left: it may
// neither mark the new form sent nor close it 10 s later.
void BugReportWindow::sendSucceeded(const std::string& id, std::uint64_t generation) {
  // Logged before the generation check, so a report that went through leaves its id in the log
  // even when its form is gone.
  services_.operations.logDiagnostic(BugReportLog::sendOk(id));
  if (generation != formGeneration_) return;
  sending_ = false;
  sent_ = true;
  status_ = std::string(BugReport::sentStatus);
  refresh();
  // A static function is handed over, so the delayed close holds no pointer to this window and
  // works whether or not it still exists.
  services_.operations.scheduleBugReportClose(&BugReportWindow::closeAllWindows);
}

// The archive is saved whichever form is shown: it is the only copy of that report.
void BugReportWindow::sendFailed(const std::string& archive, std::uint64_t generation) {
  // Only the form that sent this report is unlocked; a newer form may have an upload of its own
  // under way.
  if (generation == formGeneration_) {
    sending_ = false;
    refresh();
  }
  services_.operations.logDiagnostic(std::string(BugReportLog::sendFailed));
  saveZipFallback(archive, generation);
}

void BugReportWindow::saveZipFallback(const std::string& archive, std::uint64_t generation) {
  ZipFallback fallback(services_.desktop, *services_.saveDialog, services_.reveal,
                       services_.clock, services_.build.supportAddress);
  // The save dialog runs its own event loop, in which the window may be opened afresh.
  const ZipFallbackOutcome outcome = fallback.save(archive);
  // Compared again after the dialog: the form may have been reset while it was open, and the
  // outcome of the old report must not appear as the status of the new one.
  if (generation != formGeneration_) return;
  status_ = outcome.status;
  refresh();
}

// The first call closes the window that holds this widget, whatever its title; the second closes
// any other visible report window.
void BugReportWindow::closeWindow() {
  window()->close();
  closeAllWindows();
}

void BugReportWindow::closeAllWindows() {
  // topLevelWidgets() returns a list of its own, so closing windows does not disturb the loop.
  // Windows are matched by title, so the title set in the constructor must stay equal to
  // windowTitle.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->windowTitle() == windowTitle) widget->close();
  }
}

void BugReportWindow::pickScreenshots() {
  // The file dialog runs an event loop, in which this slot could be called again; the flag keeps a
  // second dialog from opening over the first.
  if (pickingShot_) return;
  pickingShot_ = true;
  const std::vector<std::filesystem::path> files = services_.pickScreenshots(this);
  pickingShot_ = false;
  addScreenshots(files);
}

void BugReportWindow::addScreenshots(const std::vector<std::filesystem::path>& files) {
  // Files are attached one after another, each counted against those before it. With four good
  // files picked for an empty form, three are attached and the fourth leaves the message about the
  // limit.
  for (const auto& file : files) addScreenshot(file);
}

void BugReportWindow::addScreenshot(const std::filesystem::path& file) {
  // A new attempt drops the earlier message, so the text shown is about the latest file tried. A
  // refused file leaves shots_ as it was.
  shotError_.clear();
  auto attached = ScreenshotAttachment::attach(shots_, file);
  if (auto* shot = std::get_if<ReportShot>(&attached)) {
    shots_.push_back(std::move(*shot));
    showShots();
  } else {
    shotError_ = std::get<std::string>(attached);
  }
  refresh();
}

void BugReportWindow::handleDrop(const QList<QUrl>& urls) {
  for (const QUrl& url : urls) {
    // Links to web addresses have no file to open and are passed over without a message.
    if (!url.isLocalFile()) continue;
    const std::filesystem::path file = url.toLocalFile().toStdString();
    // Attaching decodes the picture: after the drop has returned to the dragging app.
    QMetaObject::invokeMethod(
        this, [this, file] { addScreenshot(file); }, Qt::QueuedConnection);
  }
}

void BugReportWindow::removeShot(const Uuid& id) {
  // Found by id rather than by position, since positions shift when an earlier shot is removed.
  std::erase_if(shots_, [&](const ReportShot& shot) { return shot.id == id; });
  showShots();
  refresh();
}

BugReportMachine BugReportWindow::currentMachine() {
  // Asked for before the flags below are read, so that they are taken after the refresh and not
  // from before it.
  services_.operations.refreshPermissions();
  const SessionState& state = services_.state;
  const MachinePermissions permissions{state.micGranted(), state.speechGranted(),
                                       state.screenGranted(), state.screenProven(),
                                       state.inputMonitorGranted()};
  return MachineDetails::collect(services_.build, permissions, services_.inputDevice,
                                 services_.machineFiles);
}

void BugReportWindow::showMachine() {
  const auto rows = machineRows(machine_);
  // Both lengths bound the loop, so a difference between the rows and the labels cannot run past
  // either.
  for (size_t i = 0; i < rows.size() && i < machineValues_.size(); ++i) {
    machineValues_[i]->setText(text(rows[i].second));
  }
}

void BugReportWindow::showShots() {
  // These pointers go first: the buttons die with their cells below, and refresh() would otherwise
  // walk over deleted ones.
  removeButtons_.clear();
  // takeAt() gives up ownership, so the item and its widget are deleted here. A stretch has no
  // widget, and deleting null does nothing.
  while (QLayoutItem* item = thumbnails_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // With the matching stretch after the loop this centres the thumbnails in the row.
  thumbnails_->addStretch();
  for (const ReportShot& shot : shots_) {
    auto* cell = new QWidget(thumbnailRow_);
    auto* layout = column(4);
    cell->setLayout(layout);
    auto* preview = new QLabel(cell);
    preview->setObjectName("preview");
    preview->setFixedSize(thumbnailSize);
    preview->setAlignment(Qt::AlignCenter);
    preview->setStyleSheet(QString("background: %1;").arg(primary(*this, 0.05)));
    // Fits the picture inside 96 by 72 without distorting it: 2000 by 1125 becomes 96 by 54, and
    // the label centres it.
    preview->setPixmap(QPixmap::fromImage(
        shot.preview.scaled(thumbnailSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    layout->addWidget(preview, 0, Qt::AlignHCenter);
    auto* remove = button("Remove", "remove", cell);
    remove->setFont(styleFont(TextStyle::caption));
    // The id is copied into the handler, since `shot` refers to an element that later changes to
    // shots_ may move or remove.
    connect(remove, &QPushButton::clicked, this, [this, id = shot.id] { removeShot(id); });
    layout->addWidget(remove, 0, Qt::AlignHCenter);
    // New buttons start enabled; refresh(), which the callers run afterwards, sets them to match
    // the state.
    removeButtons_.push_back(remove);
    thumbnails_->addWidget(cell);
  }
  thumbnails_->addStretch();
  thumbnailRow_->setVisible(!shots_.empty());
}

void BugReportWindow::styleDropZone() {
  // A style sheet holds finished colours, so it has to be written again whenever dropTargeted_
  // changes.
  dropZone_->setStyleSheet(
      QString("QLabel#dropZone { background: %1; border-radius: 6px; }")
          .arg(dropTargeted_ ? accent(*this, 0.15) : primary(*this, 0.04)));
}

// Rebuilds the whole view from the current state, so it can be called at any time and as often as
// needed. It writes to no typed field, so it cannot set itself off again through textChanged.
void BugReportWindow::refresh() {
  const BugReportFormView view = BugReportFormView::of(
      {text(summary_->text()), text(whatHappened_->toPlainText()), status_, shots_.size(), sent_,
       sending_, dropTargeted_});
  send_->setText(text(view.sendTitle));
  send_->setToolTip(text(view.sendTitle));
  send_->setEnabled(view.sendEnabled);
  beside_->setText(text(view.besideText));
  beside_->setToolTip(text(view.besideText));
  beside_->setVisible(!view.besideText.empty());
  attach_->setEnabled(view.attachEnabled);
  for (QPushButton* remove : removeButtons_) remove->setEnabled(view.removeEnabled);
  dropZone_->setText(text(view.dropZoneText));
  shotErrorLabel_->setText(text(shotError_));
  shotErrorLabel_->setVisible(!shotError_.empty());
  logSize_->setText(text(logSizeText(std::filesystem::path(services_.state.diagnosticLogPath()))));
}

void BugReportWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Opened again after a close that no opener followed with a new generation.
  if (!event->spontaneous() && closedSinceReset_) resetForm();
}

void BugReportWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // A minimized window (a spontaneous hide) keeps what the user typed.
  if (!event->spontaneous()) closedSinceReset_ = true;
}

}  // namespace quillory
