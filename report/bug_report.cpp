/*
 * Words a bug report as plain text and checks its two required texts. validationMessage and
 * isValid rest on isBlank, while reportText lays out the typed texts and machine facts without
 * validating them itself. toText holds the wording of the categories, and the reverse lookup
 * compares against it, so both directions use the same strings.
 */
#include "report/bug_report.h"

#include <vector>

#include "core/support/text.h"

namespace quillory {

namespace {

constexpr std::string_view notProvided = "Not provided";

std::string grantedText(bool granted) {
  return granted ? "granted" : "not granted";
}

}  // namespace

std::string_view toText(BugReportCategory category) {
  switch (category) {
    case BugReportCategory::captions: return "Captions";
    case BugReportCategory::pushToTalk: return "Push-to-talk";
    case BugReportCategory::tavroDetection: return "Tavro detection";
    case BugReportCategory::permissions: return "Permissions";
    case BugReportCategory::installUpdates: return "Install & updates";
    case BugReportCategory::other: return "Other";
  }
  // Reached only by a value outside the enumeration, such as one made by a cast. The switch has no
  // default, so a compiler can warn when a new category lacks its case.
  return "Other";
}

std::optional<BugReportCategory> bugReportCategoryFromText(std::string_view text) {
  // A category left out of allBugReportCategories would still have a text but could not be found
  // by it.
  for (BugReportCategory category : allBugReportCategories) {
    if (toText(category) == text) return category;
  }
  return std::nullopt;
}

bool isBlank(std::string_view text) {
  return Text::trimmed(text).empty();
}

std::string orNotProvided(std::string_view text) {
  std::string trimmed = Text::trimmed(text);
  if (trimmed.empty()) return std::string(notProvided);
  return trimmed;
}

std::optional<std::string> BugReport::validationMessage(std::string_view summary,
                                                        std::string_view whatHappened) {
  const bool noSummary = isBlank(summary);
  const bool noWhatHappened = isBlank(whatHappened);
  // Both missing is tested first: with a summary of two spaces and an empty description, the next
  // test alone would ask only for the summary.
  if (noSummary && noWhatHappened) return std::string(bothRequiredMessage);
  if (noSummary) return std::string(summaryRequiredMessage);
  if (noWhatHappened) return std::string(whatHappenedRequiredMessage);
  return std::nullopt;
}

bool BugReport::isValid(std::string_view summary, std::string_view whatHappened) {
  return !validationMessage(summary, whatHappened).has_value();
}

std::string BugReport::reportText() const {
  // The summary is rebuilt from its words with single spaces, while the other typed texts are only
  // trimmed. The last line starts from a std::string because two character pointers can't be
  // added.
  const std::vector<std::string> lines{
      "Quillory beta report",
      "",
      "Summary: " + Text::joined(Text::words(summary), " "),
      "Category: " + std::string(toText(category)),
      "Contact: " + orNotProvided(contact),
      "",
      "What happened:",
      orNotProvided(whatHappened),
      "",
      "Steps to reproduce:",
      orNotProvided(steps),
      "",
      "Expected result:",
      orNotProvided(expected),
      "",
      "System",
      "App: " + machine.version + " (" + machine.build + ")",
      "macOS: " + machine.macOS,
      "Model: " + machine.model,
      "Chip: " + machine.chip,
      "Input device: " + machine.inputDevice,
      "Microphone: " + grantedText(machine.microphone),
      "Speech Recognition: " + grantedText(machine.speechRecognition),
      "Screen Recording: " + grantedText(machine.screenRecording),
      "Input Monitoring: " + grantedText(machine.inputMonitoring),
      std::string("Diagnostic log: ") + (includesLog ? "included" : "not included"),
  };
  return Text::joined(lines, "\n");
}

}  // namespace quillory
