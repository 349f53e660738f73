#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/bug_report.h"

namespace quillory {

// What the bug-report window's form decides from its state: the footer, which screenshot
// controls work, and the machine box. Pure, so every state of the window is a table row.
struct BugReportFormState {
  std::string summary;
  std::string whatHappened;
  std::string status;
  std::size_t shotCount = 0;
  bool sent = false;
  bool sending = false;
  bool dropTargeted = false;

  bool operator==(const BugReportFormState&) const = default;
};

struct BugReportFormView {
  std::string sendTitle;
  bool sendEnabled = false;
  // The validation message, else the status; empty: nothing beside the button.
  std::string besideText;
  bool attachEnabled = false;
  bool removeEnabled = false;
  std::string dropZoneText;

  bool operator==(const BugReportFormView&) const = default;

  static BugReportFormView of(const BugReportFormState& state);

  static constexpr std::string_view sendTitleText = "Send";
  static constexpr std::string_view sentCloseTitleText = "Report sent! Close";
  static constexpr std::string_view dropZoneIdleText = "Or drop screenshots here";
  static constexpr std::string_view dropZoneTargetedText = "Drop the screenshot";
};

// The machine box: label and value per row, in the box's order.
std::vector<std::pair<std::string, std::string>> machineRows(const BugReportMachine& machine);

}  // namespace quillory
