/*
 * Checks how the bug report form's state is turned into what the form shows, and which rows the
 * machine box lists. Each table row holds a whole state and the whole view expected from it,
 * compared in one go, so a change to any shown text or flag appears as a failed row. No window is
 * opened. Row names become test names, so they must be unique and keep to letters, digits and
 * underscores.
 */
#include "report/window/bug_report_form_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillory {
namespace {

// The rows fill both structs by position. A state is summary, what happened, status text, number
// of shots, then the flags for sent, sending and a drag over the drop zone. A view is button text,
// button enabled, message, attaching allowed, a flag that is false only in the two sent rows, and
// the drop zone's text.
struct FormCase {
  std::string name;
  BugReportFormState state;
  BugReportFormView view;
};

// Prints a failed row by its name. GoogleTest finds this by argument-dependent lookup, so it must
// stay in the namespace of FormCase.
void PrintTo(const FormCase& row, std::ostream* out) { *out << row.name; }

// The message expected when the summary is filled in and only "What happened" is blank.
const std::string summaryOnly = std::string(BugReport::whatHappenedRequiredMessage);

class FormViewCases : public ::testing::TestWithParam<FormCase> {};

TEST_P(FormViewCases, ShowsWhatTheStateAllows) {
  EXPECT_EQ(BugReportFormView::of(GetParam().state), GetParam().view);
}

// The rows fix which rule wins. Sent comes first: the button closes the form even when the fields
// are empty. Otherwise a missing field beats the status text, so an empty summary together with
// "Couldn't send the report." shows "Summary is required." Spaces and line breaks count as empty.
// Sending disables the button although both fields are valid. Three shots stop attaching but not
// sending, and a drag changes only the drop zone's text.
INSTANTIATE_TEST_SUITE_P(
    BugReportForm, FormViewCases,
    ::testing::Values(
        FormCase{"fresh_form",
                 {},
                 {"Send", false, "Summary and What happened are required.", true, true,
                  "Or drop screenshots here"}},
        FormCase{"summary_of_spaces",
                 {"   ", "It froze.", "", 0, false, false, false},
                 {"Send", false, "Summary is required.", true, true, "Or drop screenshots here"}},
        FormCase{"what_happened_of_line_breaks",
                 {"Frozen", "\n\n", "", 0, false, false, false},
                 {"Send", false, summaryOnly, true, true, "Or drop screenshots here"}},
        FormCase{"valid_without_status_shows_nothing_beside",
                 {"Frozen", "It froze.", "", 1, false, false, false},
                 {"Send", true, "", true, true, "Or drop screenshots here"}},
        FormCase{"valid_after_a_failure_shows_the_saving_message",
                 {"Frozen", "It froze.", "Couldn't send the report.", 0, false, false, false},
                 {"Send", true, "Couldn't send the report.", true, true,
                  "Or drop screenshots here"}},
        FormCase{"validation_message_wins_over_the_status",
                 {"", "It froze.", "Couldn't send the report.", 0, false, false, false},
                 {"Send", false, "Summary is required.", true, true, "Or drop screenshots here"}},
        FormCase{"sending",
                 {"Frozen", "It froze.", "Sending\u2026", 2, false, true, false},
                 {"Send", false, "Sending\u2026", true, true, "Or drop screenshots here"}},
        FormCase{"sent_closes_and_locks_the_screenshots",
                 {"Frozen", "It froze.", "Sent", 1, true, false, false},
                 {"Report sent! Close", true, "Sent", false, false, "Or drop screenshots here"}},
        FormCase{"sent_ignores_fields_emptied_afterwards",
                 {"", "", "Sent", 0, true, false, false},
                 {"Report sent! Close", true, "Sent", false, false, "Or drop screenshots here"}},
        FormCase{"three_shots_stop_attaching",
                 {"Frozen", "It froze.", "", 3, false, false, false},
                 {"Send", true, "", false, true, "Or drop screenshots here"}},
        FormCase{"a_drag_over_the_drop_zone",
                 {"", "", "", 0, false, false, true},
                 {"Send", false, "Summary and What happened are required.", true, true,
                  "Drop the screenshot"}}),
    [](const auto& info) { return info.param.name; });

TEST(BugReportForm, MachineBoxRowsInOrder) {
  // The last four flags alternate, so swapping two neighbouring permissions would change the rows
  // and fail the test.
  BugReportMachine machine{"1.4", "212", "Debian GNU/Linux 12 (bookworm)", "ThinkPad X1", "x86_64",
                           "Built-in Audio", true, false, true, false};
  using Rows = std::vector<std::pair<std::string, std::string>>;
  // Ten fields give nine rows, because version and build share the first one as "1.4 (212)". The
  // order is part of the check.
  EXPECT_EQ(machineRows(machine), (Rows{{"App", "1.4 (212)"},
                                        {"OS", "Debian GNU/Linux 12 (bookworm)"},
                                        {"Computer", "ThinkPad X1"},
                                        {"Chip", "x86_64"},
                                        {"Input", "Built-in Audio"},
                                        {"Microphone", "Granted"},
                                        {"Speech Recognition", "Not granted"},
                                        {"Screen Recording", "Granted"},
                                        {"Input Monitoring", "Not granted"}}));
}

}  // namespace
}  // namespace quillory
