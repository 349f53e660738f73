/*
 * Pins the plain text of a bug report, the rule for its required fields and the titles of its
 * categories. Two golden texts, one with all fields filled and one with few, fix the order of the
 * sections, the blank lines and the fallback words. What the user typed is tidied on its way into
 * the text, while machine details go in unchanged. Validation looks at summary and whatHappened
 * alone and uses the same idea of blank text as the helpers tested last.
 */
#include "report/bug_report.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace quillory {
namespace {

// Screen recording alone is refused, so the golden text shows both permission wordings and would
// reveal that permission printed on another's line.
BugReportMachine sampleMachine() {
  BugReportMachine machine;
  machine.version = "1.0";
  machine.build = "42";
  machine.macOS = "Debian GNU/Linux 12 (bookworm)";
  machine.model = "ThinkPad X1 Carbon Gen 9";
  machine.chip = "x86_64";
  machine.inputDevice = "Built-in Audio Analog Stereo";
  machine.microphone = true;
  machine.speechRecognition = true;
  machine.screenRecording = false;
  machine.inputMonitoring = true;
  return machine;
}

TEST(BugReportText, FilledReportGolden) {
  BugReport report;
  // Each run of white space, line breaks included, becomes one space and the ends are trimmed,
  // giving "Captions stop after a minute". This keeps the summary on its single labelled line.
  report.summary = "  Captions\t stop  \n after   a minute ";
  // Longer texts are trimmed at the ends only, so the blank line between the two paragraphs stays.
  report.whatHappened = "\n  The tavro's captions froze.\n\nThen they came back.  \n";
  report.steps = "1. Start\n2. Wait a minute";
  report.expected = "  Captions keep going. ";
  report.category = BugReportCategory::installUpdates;
  report.contact = "  me@example.org ";
  report.machine = sampleMachine();
  report.includesLog = true;

  EXPECT_EQ(report.reportText(),
            "Quillory beta report\n"
            "\n"
            "Summary: Captions stop after a minute\n"
            "Category: Install & updates\n"
            "Contact: me@example.org\n"
            "\n"
            "What happened:\n"
            "The tavro's captions froze.\n"
            "\n"
            "Then they came back.\n"
            "\n"
            "Steps to reproduce:\n"
            "1. Start\n"
            "2. Wait a minute\n"
            "\n"
            "Expected result:\n"
            "Captions keep going.\n"
            "\n"
            "System\n"
            "App: 1.0 (42)\n"
            "macOS: Debian GNU/Linux 12 (bookworm)\n"
            "Model: ThinkPad X1 Carbon Gen 9\n"
            "Chip: x86_64\n"
            "Input device: Built-in Audio Analog Stereo\n"
            "Microphone: granted\n"
            "Speech Recognition: granted\n"
            "Screen Recording: not granted\n"
            "Input Monitoring: granted\n"
            "Diagnostic log: included");
}

TEST(BugReportText, RequiredFieldsOnlyGolden) {
  // Category, contact, expected result, permissions and the log flag keep their defaults here, so
  // the golden text also pins those: Captions, "Not provided", "not granted" and "not included".
  BugReport report;
  report.summary = "Crash";
  report.whatHappened = "It quit.";
  // Blank text is treated like an absent one and prints "Not provided".
  report.steps = " \n\t";
  report.machine.version = "1.0";
  report.machine.build = "1";
  // Machine texts go in as collected, spaces and all.
  report.machine.macOS = " Linux ";
  report.machine.model = "Unknown";
  report.machine.chip = "aarch64";
  report.machine.inputDevice = "No input device";

  EXPECT_EQ(report.reportText(),
            "Quillory beta report\n"
            "\n"
            "Summary: Crash\n"
            "Category: Captions\n"
            "Contact: Not provided\n"
            "\n"
            "What happened:\n"
            "It quit.\n"
            "\n"
            "Steps to reproduce:\n"
            "Not provided\n"
            "\n"
            "Expected result:\n"
            "Not provided\n"
            "\n"
            "System\n"
            "App: 1.0 (1)\n"
            "macOS:  Linux \n"
            "Model: Unknown\n"
            "Chip: aarch64\n"
            "Input device: No input device\n"
            "Microphone: not granted\n"
            "Speech Recognition: not granted\n"
            "Screen Recording: not granted\n"
            "Input Monitoring: not granted\n"
            "Diagnostic log: not included");
}

TEST(BugReportText, EmptySummaryKeepsTheLabelsTrailingSpace) {
  BugReport report;
  // U+3000 is the ideographic space and counts as white space, so nothing is left of this summary.
  // Unlike the optional fields it gets no "Not provided"; the label is followed directly by the
  // line break.
  report.summary = " \u3000 ";
  EXPECT_NE(report.reportText().find("\nSummary: \nCategory: "), std::string::npos);
}

struct ValidationCase {
  const char* name;
  std::string summary;
  std::string whatHappened;
  // No value means that the input is valid.
  std::optional<std::string> message;
};

// Rows are named by their name alone in test output.
void PrintTo(const ValidationCase& row, std::ostream* os) {
  *os << row.name;
}

class BugReportValidation : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(BugReportValidation, GivesThePartsMessage) {
  const auto& c = GetParam();
  EXPECT_EQ(BugReport::validationMessage(c.summary, c.whatHappened), c.message);
  // Both functions must agree: input is valid exactly when there is no message.
  EXPECT_EQ(BugReport::isValid(c.summary, c.whatHappened), !c.message.has_value());
}

// A blank field counts as a missing one. If both are missing, one joint message names them;
// otherwise the message names the one that is missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, BugReportValidation,
    ::testing::Values(
        ValidationCase{"BothFilled", "Crash", "It quit.", std::nullopt},
        ValidationCase{"BothEmpty", "", "", "Summary and What happened are required."},
        ValidationCase{"BothBlank", "   ", "\n\t", "Summary and What happened are required."},
        ValidationCase{"SummaryOfSpaces", "    ", "It quit.", "Summary is required."},
        ValidationCase{"WhatHappenedOfLineBreaks", "Crash", "\n\n\r\n",
                       "What happened is required."},
        // No-break space, U+0085 and the line separator count as white space too.
        ValidationCase{"UnicodeSpaces", "\u00A0\u2028", "\u0085",
                       "Summary and What happened are required."},
        ValidationCase{"OneCharacterEach", "x", "y", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BugReportCategoryText, RawValuesRoundTripAndNothingElseMakesACategory) {
  // The order matters, as each title is compared with the category at the same index.
  const std::vector<std::string> titles{"Captions",    "Push-to-talk",      "Tavro detection",
                                        "Permissions", "Install & updates", "Other"};
  // Asserted before the loop, which indexes the categories by the number of titles. Adding a
  // category fails here until its title is added above.
  ASSERT_EQ(allBugReportCategories.size(), titles.size());
  for (size_t i = 0; i < titles.size(); ++i) {
    SCOPED_TRACE(titles[i]);
    EXPECT_EQ(toText(allBugReportCategories[i]), titles[i]);
    EXPECT_EQ(bugReportCategoryFromText(titles[i]), allBugReportCategories[i]);
  }
  // The lookup is exact: neither a different case nor a trailing space is forgiven.
  EXPECT_EQ(bugReportCategoryFromText("captions"), std::nullopt);
  EXPECT_EQ(bugReportCategoryFromText("Captions "), std::nullopt);
  EXPECT_EQ(bugReportCategoryFromText(""), std::nullopt);
}

TEST(BugReportHelpers, OrNotProvidedTrimsButKeepsInnerLines) {
  // Only the outer white space goes; the empty line between a and b stays.
  EXPECT_EQ(orNotProvided("  a\n\nb \n"), "a\n\nb");
  EXPECT_EQ(orNotProvided(" \t\r\n"), "Not provided");
  EXPECT_TRUE(isBlank(""));
  EXPECT_TRUE(isBlank(" \n "));
  // One visible character is enough to make a text not blank.
  EXPECT_FALSE(isBlank(" . "));
}

}  // namespace
}  // namespace quillory
