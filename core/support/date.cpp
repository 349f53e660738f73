/*
 * Converts between clock time points, seconds as doubles and calendar fields in a time zone. The
 * arithmetic on seconds uses chrono alone, while both field conversions build a fresh ICU calendar
 * for the zone on each call, so no calendar is shared between calls.
 */
#include "core/support/date.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace quillory {

Date dateFromSeconds(double secondsSince1970) {
  using namespace std::chrono;
  // The cast cuts towards zero to the clock's tick, since the clock counts in whole ticks.
  return Date(duration_cast<system_clock::duration>(duration<double>(secondsSince1970)));
}

double secondsSince1970(Date date) {
  return std::chrono::duration<double>(date.time_since_epoch()).count();
}

double secondsBetween(Date earlier, Date later) {
  // Subtracts in clock ticks before going to double, so a short gap between two present-day dates
  // keeps digits that two large doubles would lose.
  return std::chrono::duration<double>(later - earlier).count();
}

Date addingSeconds(Date date, double seconds) {
  using namespace std::chrono;
  return date + duration_cast<system_clock::duration>(duration<double>(seconds));
}

// Stores the identifier found now, whereas an empty id is resolved again at each conversion.
TimeZone TimeZone::current() {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  icu::UnicodeString id;
  zone->getID(id);
  std::string text;
  id.toUTF8String(text);
  return TimeZone{text};
}

namespace {

std::unique_ptr<icu::GregorianCalendar> calendarIn(const TimeZone& zone) {
  std::unique_ptr<icu::TimeZone> tz(
      zone.id.empty() ? icu::TimeZone::createDefault()
                      : icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.id)));
  UErrorCode status = U_ZERO_ERROR;
  // The calendar takes ownership of the zone, hence the release.
  auto calendar = std::make_unique<icu::GregorianCalendar>(tz.release(), status);
  if (U_FAILURE(status)) {
    calendar = std::make_unique<icu::GregorianCalendar>(
        icu::TimeZone::getGMT()->clone(), status);
  }
  // A pure Gregorian calendar, also before 1582.
  calendar->setGregorianChange(-INFINITY, status);
  return calendar;
}

}  // namespace

// Half a second before 1970 is -500 ms, which gives 23:59:59 on 31 December 1969 in UTC.
CalendarFields calendarFields(Date date, const TimeZone& zone) {
  auto calendar = calendarIn(zone);
  using namespace std::chrono;
  // Cut to whole milliseconds towards the past, so a second is never rounded up.
  const auto ms = floor<milliseconds>(date.time_since_epoch()).count();
  UErrorCode status = U_ZERO_ERROR;
  calendar->setTime(static_cast<UDate>(ms), status);
  CalendarFields fields;
  // The extended year runs on through zero and below, where the plain year field would count
  // within an era.
  fields.year = calendar->get(UCAL_EXTENDED_YEAR, status);
  // ICU months start at 0, so January becomes 1 here and dateFromFields subtracts it again.
  fields.month = calendar->get(UCAL_MONTH, status) + 1;
  fields.day = calendar->get(UCAL_DATE, status);
  fields.hour = calendar->get(UCAL_HOUR_OF_DAY, status);
  fields.minute = calendar->get(UCAL_MINUTE, status);
  fields.second = calendar->get(UCAL_SECOND, status);
  return fields;
}

Date dateFromFields(const CalendarFields& fields, const TimeZone& zone) {
  auto calendar = calendarIn(zone);
  // A new calendar holds the current time; without clearing, its milliseconds would leak into the
  // result.
  calendar->clear();
  calendar->set(UCAL_EXTENDED_YEAR, fields.year);
  calendar->set(UCAL_MONTH, fields.month - 1);
  calendar->set(UCAL_DATE, fields.day);
  calendar->set(UCAL_HOUR_OF_DAY, fields.hour);
  calendar->set(UCAL_MINUTE, fields.minute);
  calendar->set(UCAL_SECOND, fields.second);
  UErrorCode status = U_ZERO_ERROR;
  const UDate ms = calendar->getTime(status);
  return Date(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::milliseconds(static_cast<long long>(ms))));
}

}  // namespace quillory
