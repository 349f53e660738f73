/*
 * Builds the diagnostics folder path and the log file name, the latter from a date's calendar
 * fields in the given zone.
 */
#include "core/diagnostics/diagnostic_paths.h"

#include <cstdio>

#include "core/transcript/app_folder.h"

namespace quillory::DiagnosticPaths {

std::filesystem::path directory(const std::filesystem::path& logs) {
  return AppFolder::url(logs);
}

std::string fileName(Date date, const TimeZone& zone) {
  const CalendarFields p = calendarFields(date, zone);
  char buffer[64];
  // Fields are zero-padded: 5 March 2024 at 09:07 gives diagnostics-2024-03-05_0907.log.
  std::snprintf(buffer, sizeof buffer, "diagnostics-%04d-%02d-%02d_%02d%02d.log", p.year, p.month,
                p.day, p.hour, p.minute);
  return buffer;
}

}  // namespace quillory::DiagnosticPaths
