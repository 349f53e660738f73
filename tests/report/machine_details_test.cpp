/*
 * Checks the machine details gathered for a bug report, and the text that describes a log's size.
 * Temporary files stand in for the firmware's name files and a fixed fake for the audio input, so
 * the expected values don't depend on the test machine. The processor name is the exception: it is
 * compared with a live uname call.
 */
#include "report/machine_details.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <optional>
#include <ostream>
#include <string>

#include "report/input_device_source.h"
#include "report/log_size_text.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using testing::TempDir;
using testing::writeFile;

// Gives a set name, or none, and counts the calls so that a test can check how often the device
// was asked for.
class FixedInputDevice final : public InputDeviceSource {
 public:
  explicit FixedInputDevice(std::optional<std::string> name) : name_(std::move(name)) {}
  std::optional<std::string> defaultInputDeviceName() override {
    ++asked;
    return name_;
  }
  int asked = 0;

 private:
  std::optional<std::string> name_;
};

// One row holds the raw bytes of each firmware file and the model name expected from them.
struct FirmwareCase {
  const char* name;
  std::optional<std::string> dmi;  // none: no such file
  std::optional<std::string> deviceTree;
  std::string model;
};

// Rows are named by their name alone in test output.
void PrintTo(const FirmwareCase& row, std::ostream* os) {
  *os << row.name;
}

class MachineModel : public ::testing::TestWithParam<FirmwareCase> {};

TEST_P(MachineModel, ComesFromDmiThenTheDeviceTree) {
  const auto& c = GetParam();
  TempDir dir;
  MachineFiles files{dir / "product_name", dir / "model"};
  // A file is written only when the row has contents for it, but both paths are passed on, so a
  // missing file is tested as well.
  if (c.dmi) writeFile(files.dmiProductName, *c.dmi);
  if (c.deviceTree) writeFile(files.deviceTreeModel, *c.deviceTree);
  EXPECT_EQ(MachineDetails::modelName(files), c.model);
}

// Strings with a zero byte need an explicit length, or they would be cut at that byte: 30
// characters, the zero and "junk" make 35. The byte E9 is not valid UTF-8 before a space, so
// U+FFFD replaces it.
INSTANTIATE_TEST_SUITE_P(
    Cases, MachineModel,
    ::testing::Values(
        FirmwareCase{"DmiWithItsLineFeed", "Standard PC (Q35 + ICH9, 2009)\n", std::nullopt,
                     "Standard PC (Q35 + ICH9, 2009)"},
        FirmwareCase{"DmiWinsOverTheDeviceTree", "OptiPlex 7090\n", std::string("Pi\0", 3),
                     "OptiPlex 7090"},
        FirmwareCase{"DeviceTreeEndsAtItsZeroByte", std::nullopt,
                     std::string("Raspberry Pi 4 Model B Rev 1.4\0junk", 35),
                     "Raspberry Pi 4 Model B Rev 1.4"},
        FirmwareCase{"EmptyDmiFallsThrough", "\n", std::string("Pine64 PinePhone\0", 17),
                     "Pine64 PinePhone"},
        FirmwareCase{"OnlyAZeroByteIsEmpty", std::nullopt, std::string("\0", 1), "Unknown"},
        FirmwareCase{"NoFirmwareNames", std::nullopt, std::nullopt, "Unknown"},
        FirmwareCase{"InvalidUtf8IsReplaced", "Caf\xE9 Box\n", std::nullopt, "Caf\uFFFD Box"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MachineDetails, CollectsBuildSystemAndPermissions) {
  TempDir dir;
  MachineFiles files{dir / "product_name", dir / "model"};
  writeFile(files.dmiProductName, "Test Box\n");
  BuildInfo build;
  build.version = "2.3";
  build.buildNumber = "77";
  // Only two permissions are set, so the checks below would notice one copied into the wrong
  // field.
  MachinePermissions permissions;
  permissions.microphone = true;
  permissions.inputMonitoring = true;
  FixedInputDevice input("QuilloryMic");

  const BugReportMachine machine = MachineDetails::collect(build, permissions, input, files);

  struct utsname names {};
  ASSERT_EQ(::uname(&names), 0);
  EXPECT_EQ(machine.version, "2.3");
  EXPECT_EQ(machine.build, "77");
  // No input here sets this text, so the test asks only that there is some.
  EXPECT_FALSE(machine.macOS.empty());
  EXPECT_EQ(machine.model, "Test Box");
  EXPECT_EQ(machine.chip, names.machine);
  EXPECT_EQ(machine.inputDevice, "QuilloryMic");
  EXPECT_EQ(input.asked, 1);
  EXPECT_TRUE(machine.microphone);
  EXPECT_FALSE(machine.speechRecognition);
  EXPECT_FALSE(machine.screenRecording);
  EXPECT_TRUE(machine.inputMonitoring);
}

TEST(MachineDetails, ARunningCaptureCountsAsScreenRecordingAndNoDeviceIsNamed) {
  TempDir dir;
  MachinePermissions permissions;
  // Set alone, with no other permission, this must be enough to report screen recording.
  permissions.screenRecordingProven = true;
  FixedInputDevice none(std::nullopt);
  const auto machine =
      MachineDetails::collect(BuildInfo{}, permissions, none, {dir / "a", dir / "b"});
  EXPECT_TRUE(machine.screenRecording);
  EXPECT_EQ(machine.inputDevice, "No input device");
  EXPECT_EQ(machine.model, "Unknown");
}

TEST(LogSizeText, BoundariesOfEachUnit) {
  // Units step by 1024 and the unit is chosen before rounding: 1048575 is one byte short of a
  // megabyte, so it shows as 1024.0 KB. 1101005 bytes is just over 1.05 MB and rounds up to 1.1.
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "0 bytes"},         {1023, "1023 bytes"}, {1024, "1.0 KB"},      {1536, "1.5 KB"},
      {1048575, "1024.0 KB"}, {1048576, "1.0 MB"},  {10485760, "10.0 MB"}, {1101005, "1.1 MB"},
  };
  for (const auto& [bytes, text] : cases) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(logSizeText(bytes), text);
  }
}

TEST(LogSizeText, ReadsTheFilesSizeOrSaysItIsMissing) {
  TempDir dir;
  writeFile(dir / "diagnostics.log", std::string(2048, 'x'));
  EXPECT_EQ(logSizeText(dir / "diagnostics.log"), "2.0 KB");
  EXPECT_EQ(logSizeText(dir / "missing.log"), "Log file not found");
  writeFile(dir / "file", "x");
  // A path below a regular file fails differently from a missing name, but must give the same
  // text.
  EXPECT_EQ(logSizeText(dir / "file" / "under-a-file.log"), "Log file not found");
}

}  // namespace
}  // namespace quillory
