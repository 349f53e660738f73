#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// One named block of bytes in a report archive.
struct ArchiveEntry {
  std::string name;  // UTF-8; written as its bytes
  std::string bytes;

  bool operator==(const ArchiveEntry&) const = default;
};

// Input the zip format cannot hold without its 64-bit extension; refused, never wrapped.
class ArchiveLimitError : public std::length_error {
 public:
  using std::length_error::length_error;
};

// A zip file held in memory: every entry stored uncompressed with its CRC-32, then the central
// directory and the end record. No time stamps, extra fields, comments or 64-bit records, so
// the same entries always give the same bytes.
namespace ReportArchive {

inline constexpr std::uint64_t maxEntryBytes = 0xFFFFFFFFull;  // sizes and offsets below 2^32
inline constexpr std::size_t maxNameBytes = 0xFFFF;
inline constexpr std::size_t maxEntries = 0xFFFF;

// The whole file, entries in the given order (neither sorted nor checked for repeats).
// Throws ArchiveLimitError when the entries pass a limit of the format.
std::string zip(const std::vector<ArchiveEntry>& entries);

// Checks only the sizes: (name length, byte count) of each entry, in order. Throws
// ArchiveLimitError naming the first limit passed.
void checkLimits(const std::vector<std::pair<std::size_t, std::uint64_t>>& shapes);

// CRC-32/ISO-HDLC, as zip, gzip and PNG use it; 0 for no bytes.
std::uint32_t crc32(std::string_view bytes);

void appendUInt32LE(std::uint32_t value, std::string& buffer);
void appendUInt16LE(std::uint16_t value, std::string& buffer);

}  // namespace ReportArchive

}  // namespace quillory
