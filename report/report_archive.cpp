#include "report/report_archive.h"

#include <zlib.h>

#include <limits>

namespace quillory::ReportArchive {

namespace {

constexpr std::uint32_t localSignature = 0x04034B50;
constexpr std::uint32_t centralSignature = 0x02014B50;
constexpr std::uint32_t endSignature = 0x06054B50;
constexpr std::uint16_t version = 20;
constexpr std::uint64_t localHeaderBytes = 30;
constexpr std::uint64_t centralHeaderBytes = 46;

// The fields that the local and the central record share, from "version needed" on.
void appendCommonFields(std::uint32_t crc, std::uint32_t size, std::uint16_t nameLength,
                        std::string& out) {
  appendUInt16LE(version, out);  // version needed to extract
  appendUInt16LE(0, out);        // flags: the UTF-8 name flag stays off
  appendUInt16LE(0, out);        // stored
  appendUInt16LE(0, out);        // modification time
  appendUInt16LE(0, out);        // modification date
  appendUInt32LE(crc, out);
  appendUInt32LE(size, out);  // compressed
  appendUInt32LE(size, out);  // uncompressed
  appendUInt16LE(nameLength, out);
  appendUInt16LE(0, out);  // extra field
}

}  // namespace

void checkLimits(const std::vector<std::pair<std::size_t, std::uint64_t>>& shapes) {
  if (shapes.size() > maxEntries) {
    throw ArchiveLimitError("The report archive can't hold more than 65535 files.");
  }
  std::uint64_t localTotal = 0;
  std::uint64_t centralTotal = 0;
  for (const auto& [nameLength, size] : shapes) {
    if (nameLength > maxNameBytes) {
      throw ArchiveLimitError("The report archive can't hold a file name longer than 65535 bytes.");
    }
    if (size > maxEntryBytes) {
      throw ArchiveLimitError("The report archive can't hold a file of 4 GB or more.");
    }
    localTotal += localHeaderBytes + nameLength + size;
    centralTotal += centralHeaderBytes + nameLength;
  }
  // Every local record's offset is below the directory's offset, so checking that one (and the
  // directory's size) covers them all.
  if (localTotal > maxEntryBytes || centralTotal > maxEntryBytes) {
    throw ArchiveLimitError("The report archive can't grow to 4 GB or more.");
  }
}

std::string zip(const std::vector<ArchiveEntry>& entries) {
  std::vector<std::pair<std::size_t, std::uint64_t>> shapes;
  shapes.reserve(entries.size());
  std::uint64_t total = 22;
  for (const auto& entry : entries) {
    shapes.emplace_back(entry.name.size(), entry.bytes.size());
    total += 76 + 2 * entry.name.size() + entry.bytes.size();
  }
  checkLimits(shapes);

  std::string local;
  std::string central;
  local.reserve(total);
  std::uint32_t offset = 0;
  for (const auto& entry : entries) {
    const auto nameLength = static_cast<std::uint16_t>(entry.name.size());
    const auto size = static_cast<std::uint32_t>(entry.bytes.size());
    const std::uint32_t crc = crc32(entry.bytes);

    appendUInt32LE(localSignature, local);
    appendCommonFields(crc, size, nameLength, local);
    local += entry.name;
    local += entry.bytes;

    appendUInt32LE(centralSignature, central);
    appendUInt16LE(version, central);  // version made by (high byte 0)
    appendCommonFields(crc, size, nameLength, central);
    appendUInt16LE(0, central);  // file comment
    appendUInt16LE(0, central);  // disk number
    appendUInt16LE(0, central);  // internal attributes
    appendUInt32LE(0, central);  // external attributes
    appendUInt32LE(offset, central);
    central += entry.name;

    offset += static_cast<std::uint32_t>(localHeaderBytes + nameLength + size);
  }

  std::string end;
  appendUInt32LE(endSignature, end);
  appendUInt16LE(0, end);  // this disk
  appendUInt16LE(0, end);  // disk of the central directory
  appendUInt16LE(static_cast<std::uint16_t>(entries.size()), end);
  appendUInt16LE(static_cast<std::uint16_t>(entries.size()), end);
  appendUInt32LE(static_cast<std::uint32_t>(central.size()), end);
  appendUInt32LE(static_cast<std::uint32_t>(local.size()), end);
  appendUInt16LE(0, end);  // archive comment

  local += central;
  local += end;
  return local;
}

std::uint32_t crc32(std::string_view bytes) {
  uLong crc = ::crc32(0L, Z_NULL, 0);
  // zlib takes lengths as uInt; feed large blocks in pieces.
  constexpr std::size_t piece = std::numeric_limits<uInt>::max();
  while (!bytes.empty()) {
    const std::size_t n = bytes.size() < piece ? bytes.size() : piece;
    crc = ::crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(n));
    bytes.remove_prefix(n);
  }
  return static_cast<std::uint32_t>(crc);
}

void appendUInt32LE(std::uint32_t value, std::string& buffer) {
  for (int shift = 0; shift < 32; shift += 8) {
    buffer.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

void appendUInt16LE(std::uint16_t value, std::string& buffer) {
  buffer.push_back(static_cast<char>(value & 0xFF));
  buffer.push_back(static_cast<char>((value >> 8) & 0xFF));
}

}  // namespace quillory::ReportArchive
