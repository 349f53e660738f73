/*
 * Checks the ZIP writer in three ways: byte by byte against offsets worked out by hand, at the
 * limits of the format's 16-bit and 32-bit fields, and by letting the unzip and zipinfo
 * command-line tools read an archive back. Two small readers decode little-endian fields from the
 * finished string without using the writer's own helpers, so an error in those helpers cannot hide
 * itself. The last test needs both tools installed and a temporary directory; the others work in
 * memory.
 */
#include "report/report_archive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using testing::TempDir;

// Goes from the highest byte down, so the bytes 50 4B 03 04 give 0x04034B50. The cast to uint8_t
// stops a byte of 0x80 or more from being sign-extended where char is signed, and at() throws on
// an archive that is too short instead of reading past its end.
uint32_t u32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes.at(at + i));
  return value;
}
uint16_t u16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes.at(at)) |
                               (static_cast<uint8_t>(bytes.at(at + 1)) << 8));
}

// Runs the command through the shell and gathers its output, with error messages merged in so that
// a failed check can print them. The status is the raw value from pclose, not an exit code, so
// only a comparison with 0 is meaningful. It is left untouched when the pipe cannot be opened.
std::string commandOutput(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int result = ::pclose(pipe);
  if (status) *status = result;
  return out;
}

TEST(ReportArchive, OneEntryOfAHundredBytesIsLaidOutToTheByte) {
  const std::string body(100, 'r');
  const std::string zip = ReportArchive::zip({{"report.txt", body}});
  // 140 + 56 + 22 bytes, the three parts checked below. This is an ASSERT because the fixed
  // offsets that follow make sense only for an archive of exactly this length.
  ASSERT_EQ(zip.size(), 218u);
  const uint32_t crc = ReportArchive::crc32(body);

  // Local record, 30 + 10 + 100 = 140 bytes.
  EXPECT_EQ(zip.substr(0, 4), std::string("PK\x03\x04", 4));
  EXPECT_EQ(u16(zip, 4), 20);  // version needed
  EXPECT_EQ(u16(zip, 6), 0);   // flags
  EXPECT_EQ(u16(zip, 8), 0);   // stored
  EXPECT_EQ(u16(zip, 10), 0);  // time
  EXPECT_EQ(u16(zip, 12), 0);  // date
  EXPECT_EQ(u32(zip, 14), crc);
  EXPECT_EQ(u32(zip, 18), 100u);
  EXPECT_EQ(u32(zip, 22), 100u);
  EXPECT_EQ(u16(zip, 26), 10);
  EXPECT_EQ(u16(zip, 28), 0);
  EXPECT_EQ(zip.substr(30, 10), "report.txt");
  EXPECT_EQ(zip.substr(40, 100), body);

  // Central record at 140, 46 + 10 = 56 bytes.
  EXPECT_EQ(zip.substr(140, 4), std::string("PK\x01\x02", 4));
  EXPECT_EQ(u16(zip, 144), 20);  // made by
  EXPECT_EQ(u16(zip, 146), 20);  // needed
  EXPECT_EQ(u16(zip, 148), 0);
  EXPECT_EQ(u16(zip, 150), 0);
  EXPECT_EQ(u16(zip, 152), 0);
  EXPECT_EQ(u16(zip, 154), 0);
  EXPECT_EQ(u32(zip, 156), crc);
  EXPECT_EQ(u32(zip, 160), 100u);
  EXPECT_EQ(u32(zip, 164), 100u);
  EXPECT_EQ(u16(zip, 168), 10);
  EXPECT_EQ(u16(zip, 170), 0);   // extra
  EXPECT_EQ(u16(zip, 172), 0);   // comment
  EXPECT_EQ(u16(zip, 174), 0);   // disk
  EXPECT_EQ(u16(zip, 176), 0);   // internal attributes
  EXPECT_EQ(u32(zip, 178), 0u);  // external attributes
  EXPECT_EQ(u32(zip, 182), 0u);  // local record's offset
  EXPECT_EQ(zip.substr(186, 10), "report.txt");

  // End record at 196, 22 bytes.
  EXPECT_EQ(zip.substr(196, 4), std::string("PK\x05\x06", 4));
  EXPECT_EQ(u16(zip, 200), 0);
  EXPECT_EQ(u16(zip, 202), 0);
  EXPECT_EQ(u16(zip, 204), 1);
  EXPECT_EQ(u16(zip, 206), 1);
  EXPECT_EQ(u32(zip, 208), 56u);
  EXPECT_EQ(u32(zip, 212), 140u);
  EXPECT_EQ(u16(zip, 216), 0);
}

TEST(ReportArchive, SecondCentralRecordPointsPastTheFirstLocalRecord) {
  const std::string zip = ReportArchive::zip({{"a.txt", "hello"}, {"bb.log", "world!"}});
  // An entry costs 30 + 46 = 76 fixed bytes, its name twice and its body once: 91 for the first
  // and 94 for the second, and 207 with the end record.
  ASSERT_EQ(zip.size(), (76 + 2 * 5 + 5) + (76 + 2 * 6 + 6) + 22u);
  const size_t firstLocal = 30 + 5 + 5;
  const size_t secondLocal = 30 + 6 + 6;
  const size_t central = firstLocal + secondLocal;
  EXPECT_EQ(zip.substr(firstLocal, 4), std::string("PK\x03\x04", 4));
  EXPECT_EQ(zip.substr(firstLocal + 30, 6), "bb.log");
  // Byte 42 of a central record holds the offset of its local record; the first one starts the
  // archive.
  EXPECT_EQ(u32(zip, central + 42), 0u);
  // The directory starts at 40 + 42 = 82, and its first record takes 46 + 5 bytes, so the second
  // is at 133.
  const size_t secondCentral = central + 46 + 5;
  EXPECT_EQ(zip.substr(secondCentral, 4), std::string("PK\x01\x02", 4));
  EXPECT_EQ(u32(zip, secondCentral + 42), firstLocal);
  // The end record carries no comment, so it is exactly the last 22 bytes.
  const size_t end = zip.size() - 22;
  EXPECT_EQ(u16(zip, end + 8), 2);
  // The directory's length covers both central records, 51 + 52 = 103 bytes, without the end
  // record.
  EXPECT_EQ(u32(zip, end + 12), (46 + 5) + (46 + 6u));
  EXPECT_EQ(u32(zip, end + 16), central);
}

TEST(ReportArchive, EmptyEntryHasCrcZeroAndBothRecords) {
  const std::string zip = ReportArchive::zip({{"empty", ""}});
  ASSERT_EQ(zip.size(), 76 + 2 * 5 + 22u);
  EXPECT_EQ(u32(zip, 14), 0u);
  EXPECT_EQ(u32(zip, 18), 0u);
  EXPECT_EQ(u32(zip, 22), 0u);
  // With no body the local record is 30 + 5 = 35 bytes, so the central record follows at 35.
  EXPECT_EQ(zip.substr(35, 4), std::string("PK\x01\x02", 4));
  EXPECT_EQ(u32(zip, 35 + 16), 0u);
}

TEST(ReportArchive, NoEntriesGiveOnlyTheEndRecord) {
  const std::string zip = ReportArchive::zip({});
  // The explicit length keeps the zero bytes; a plain literal would be cut at the first of them.
  EXPECT_EQ(zip, std::string("PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22));
}

TEST(ReportArchive, NonAsciiNameCountsItsBytes) {
  const std::string name = "r\u00E9sum\u00E9-\u65E5\u672C.txt";  // 13 letters, 19 bytes
  ASSERT_EQ(name.size(), 19u);
  const std::string zip = ReportArchive::zip({{name, "x"}});
  EXPECT_EQ(u16(zip, 26), 19);
  EXPECT_EQ(zip.substr(30, 19), name);
  EXPECT_EQ(u16(zip, 6), 0);  // the UTF-8 flag stays off
  // The name length counts bytes, so the directory starts at 50; counting letters would put it at
  // 44.
  const size_t central = 30 + 19 + 1;
  EXPECT_EQ(u16(zip, central + 28), 19);
  EXPECT_EQ(zip.substr(central + 46, 19), name);
  EXPECT_EQ(zip.size(), 76 + 2 * 19 + 1 + 22u);
}

TEST(ReportArchive, Crc32MatchesTheStandardCheckValues) {
  EXPECT_EQ(ReportArchive::crc32(""), 0u);
  EXPECT_EQ(ReportArchive::crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(ReportArchive::crc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
  // A lone zero byte must not give 0: CRC-32 starts from a register of all ones, which tells it
  // apart from empty input.
  EXPECT_EQ(ReportArchive::crc32(std::string(1, '\0')), 0xD202EF8Du);
}

TEST(ReportArchive, LittleEndianWriters) {
  std::string buffer;
  // The lowest byte goes first, and the second call adds to the end of the buffer instead of
  // replacing what is there.
  ReportArchive::appendUInt32LE(0x04034B50, buffer);
  ReportArchive::appendUInt16LE(0xBEEF, buffer);
  EXPECT_EQ(buffer, std::string("\x50\x4B\x03\x04\xEF\xBE", 6));
}

// checkLimits takes only name lengths and body sizes, so archives of gigabytes can be tested
// without allocating them. Each local record counts 30 bytes plus its name before the body; with a
// one-letter name that is 31, hence the largest body that passes below is 2^32 - 1 - 31.
TEST(ReportArchive, InputBeyondTheFormatIsRefusedNeverWrapped) {
  using Shapes = std::vector<std::pair<size_t, uint64_t>>;
  // 65535 is the most a 16-bit count can hold. The entries are tiny, about 2 MB of local records
  // together, so only their number can cause the refusal one line further on.
  EXPECT_NO_THROW(ReportArchive::checkLimits(Shapes(65535, {1, 0})));
  EXPECT_THROW(ReportArchive::checkLimits(Shapes(65536, {1, 0})), ArchiveLimitError);
  EXPECT_NO_THROW(ReportArchive::checkLimits({{65535, 0}}));
  EXPECT_THROW(ReportArchive::checkLimits({{65536, 0}}), ArchiveLimitError);
  // One entry's bytes at the 32-bit limit: its own size fits, the archive's offsets do not.
  EXPECT_THROW(ReportArchive::checkLimits({{1, 0xFFFFFFFFull}}), ArchiveLimitError);
  EXPECT_THROW(ReportArchive::checkLimits({{1, 0x100000000ull}}), ArchiveLimitError);
  // Entries each well inside the limits whose sum pushes the directory's offset past 32 bits.
  EXPECT_THROW(ReportArchive::checkLimits({{1, 0x80000000ull}, {1, 0x80000000ull}}),
               ArchiveLimitError);
  // The largest archive that still fits: local records ending exactly at 2^32 - 1.
  EXPECT_NO_THROW(ReportArchive::checkLimits({{1, 0xFFFFFFFFull - 31}}));
  // The real writer checks before writing anything.
  EXPECT_THROW(ReportArchive::zip({{std::string(65536, 'n'), "x"}}), ArchiveLimitError);
  // Here the names and bodies are tiny and the number of entries alone is one too many.
  EXPECT_THROW(ReportArchive::zip(std::vector<ArchiveEntry>(65536, {"e", ""})), ArchiveLimitError);
}

TEST(ReportArchive, UnzipTestsListsAndExtractsItUnchanged) {
  TempDir dir;
  std::string binary;
  // 7919 is odd, so the low byte runs through all 256 values before it repeats, zero and line
  // breaks included. 70000 bytes also need more than 16 bits of length. The largest product, about
  // 554 million, still fits an int.
  for (int i = 0; i < 70000; ++i) binary.push_back(static_cast<char>((i * 7919) & 0xFF));
  const std::vector<ArchiveEntry> entries{
      {"report.txt", "Quillory beta report\n\nSummary: x"},
      {"diagnostics.log", "[2026-01-01 10:00:00] line\n"},
      {"screenshot-1.png", binary},
      {"empty.txt", ""},
  };
  testing::writeFile(dir / "report.zip", ReportArchive::zip(entries));
  const std::string zipPath = (dir / "report.zip").string();

  // Starts as a failure, so a pipe that never opens cannot pass for a successful test run.
  int status = -1;
  const std::string tested = commandOutput("unzip -t '" + zipPath + "'", &status);
  EXPECT_EQ(status, 0) << tested;
  EXPECT_NE(tested.find("No errors detected"), std::string::npos) << tested;

  const std::string listing = commandOutput("zipinfo '" + zipPath + "'", &status);
  EXPECT_EQ(status, 0) << listing;
  size_t at = 0;
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.name);
    // Each search starts where the previous name was found, so an entry listed out of order is not
    // found.
    const size_t line = listing.find(entry.name, at);
    ASSERT_NE(line, std::string::npos) << listing;  // and in the given order
    // Cuts out the part of the line before the name, where zipinfo prints "stor" for an entry
    // stored without compression.
    const size_t lineStart = listing.rfind('\n', line);
    EXPECT_NE(listing.substr(lineStart, line - lineStart).find(" stor "), std::string::npos)
        << listing;
    at = line;
  }
  EXPECT_NE(listing.find("4 files"), std::string::npos) << listing;

  const std::string out = (dir / "out").string();
  const std::string extracted =
      commandOutput("unzip -q '" + zipPath + "' -d '" + out + "'", &status);
  ASSERT_EQ(status, 0) << extracted;
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(testing::readFile(dir / "out" / entry.name), entry.bytes);
  }
}

}  // namespace
}  // namespace quillory
