#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

// Decides, when a new final segment follows the same speaker's last written line, whether it
// replaces that line (extending it or joined onto it), is dropped as a repeat, or stands alone.
namespace quillory::LineJoin {

// Up to this gap a new segment that neither extends nor repeats the previous line is joined.
inline constexpr double joinGap = 2.0;
// Beyond this gap a new segment never joins.
inline constexpr double maxGap = 10.0;

// Take the previous line back and write `text` in its place, recorded with `reason`
// ("extend", "join", "short" or "open").
struct Replace {
  std::string text;
  std::string reason;
  bool operator==(const Replace&) const = default;
};
struct Separate {
  bool operator==(const Separate&) const = default;
};
struct DropNew {
  bool operator==(const DropNew&) const = default;
};
using Outcome = std::variant<Replace, Separate, DropNew>;

// `gap`: seconds from the previous line to the new segment. `sameTask` is false only when both
// task numbers are known and differ.
Outcome decide(std::string_view previous, std::string_view newText,
               const std::optional<std::string>& hypothesis, double gap, bool sameTask);

}  // namespace quillory::LineJoin
