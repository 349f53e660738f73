#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// What a report is about. The text value is at once the picker's title, the report text's
// value and the value sent in the upload.
enum class BugReportCategory {
  captions,
  pushToTalk,
  tavroDetection,
  permissions,
  installUpdates,
  other
};

inline constexpr std::array<BugReportCategory, 6> allBugReportCategories{
    BugReportCategory::captions,       BugReportCategory::pushToTalk,
    BugReportCategory::tavroDetection, BugReportCategory::permissions,
    BugReportCategory::installUpdates, BugReportCategory::other};

std::string_view toText(BugReportCategory category);
// Only the exact text value gives a category ("captions" in lower case gives none).
std::optional<BugReportCategory> bugReportCategoryFromText(std::string_view text);

// Facts about this machine and build that every report carries. The field names (and the
// report service's keys made of them) keep the names the service reads: `macOS` holds the
// operating system's version text, whichever system it is.
struct BugReportMachine {
  std::string version;
  std::string build;
  std::string macOS;
  std::string model;
  std::string chip;
  std::string inputDevice;
  bool microphone = false;
  bool speechRecognition = false;
  bool screenRecording = false;
  bool inputMonitoring = false;

  bool operator==(const BugReportMachine&) const = default;
};

// One report as composed on Send: the texts exactly as typed.
struct BugReport {
  std::string summary;
  std::string whatHappened;
  std::string steps;
  std::string expected;
  BugReportCategory category = BugReportCategory::captions;
  std::string contact;
  BugReportMachine machine;
  bool includesLog = false;

  bool operator==(const BugReport&) const = default;

  static constexpr std::string_view reportFileName = "report.txt";
  static constexpr std::string_view logFileName = "diagnostics.log";
  static constexpr std::string_view summaryRequiredMessage = "Summary is required.";
  static constexpr std::string_view whatHappenedRequiredMessage = "What happened is required.";
  static constexpr std::string_view bothRequiredMessage = "Summary and What happened are required.";
  static constexpr std::string_view sendingStatus = "Sending\u2026";
  static constexpr std::string_view sentStatus = "Sent";

  // None when both required texts hold more than white space.
  static std::optional<std::string> validationMessage(std::string_view summary,
                                                      std::string_view whatHappened);
  static bool isValid(std::string_view summary, std::string_view whatHappened);

  // The plain-text report: lines joined by line feeds, none after the last.
  std::string reportText() const;
};

// True when nothing but white space and line breaks is left after trimming.
bool isBlank(std::string_view text);
// The trimmed text, or "Not provided" when that is empty.
std::string orNotProvided(std::string_view text);

}  // namespace quillory
