#pragma once

#include <chrono>
#include <string>

namespace quillory {

// A moment in time, as the system clock counts it.
using Date = std::chrono::system_clock::time_point;

// Seconds since 1970-01-01T00:00:00Z as a date, and back.
Date dateFromSeconds(double secondsSince1970);
double secondsSince1970(Date date);

// `later` minus `earlier`, in seconds (negative when `later` is earlier).
double secondsBetween(Date earlier, Date later);
Date addingSeconds(Date date, double seconds);

// An IANA time-zone identifier ("Europe/Berlin", "UTC"); the empty text means the
// machine's current zone.
struct TimeZone {
  std::string id;

  static TimeZone current();
  static TimeZone utc() { return TimeZone{"UTC"}; }
  bool operator==(const TimeZone&) const = default;
};

// Gregorian calendar fields of a date in a time zone; seconds are cut, never rounded.
struct CalendarFields {
  int year = 0;
  int month = 0;  // 1...12
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  bool operator==(const CalendarFields&) const = default;
};

CalendarFields calendarFields(Date date, const TimeZone& zone);

// The date of the given local fields in a zone (the inverse of calendarFields, for tests and
// for parsing stored timestamps).
Date dateFromFields(const CalendarFields& fields, const TimeZone& zone);

}  // namespace quillory
