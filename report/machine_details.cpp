/*
 * Gathers the machine facts of a report from the firmware files, uname, Qt and the input device
 * source. collect fills the fields in one pass, and a model, chip or input device that can't be
 * found becomes a fixed text, so one missing fact doesn't stop the report.
 */
#include "report/machine_details.h"

#include <sys/utsname.h>

#include <QString>
#include <QSysInfo>
#include <fstream>

#include "core/support/text.h"
#include "report/input_device_source.h"

namespace quillory::MachineDetails {

namespace {

// Firmware names are short; a file that is not one of them is not read whole.
constexpr std::streamsize maxFirmwareTextBytes = 4096;

}  // namespace

std::optional<std::string> firmwareText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(maxFirmwareTextBytes), '\0');
  in.read(bytes.data(), maxFirmwareTextBytes);
  // Only bad() counts as failure: a file shorter than the buffer sets the end and fail bits, which
  // is the usual case here.
  if (in.bad()) return std::nullopt;
  // Cuts the buffer to what was read, so a 12-byte file leaves 12 bytes.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  // Cut before trimming, so white space in front of the zero byte is dropped too. A file that
  // starts with a zero byte ends up empty and gives none.
  if (const auto zero = bytes.find('\0'); zero != std::string::npos) bytes.resize(zero);
  std::string text = Text::trimmed(Text::utf8(Text::codePoints(bytes)));
  if (text.empty()) return std::nullopt;
  return text;
}

std::string modelName(const MachineFiles& files) {
  // An empty or blank product name counts as none, so the device tree is tried next.
  if (auto name = firmwareText(files.dmiProductName)) return *name;
  if (auto name = firmwareText(files.deviceTreeModel)) return *name;
  return unknown;
}

std::string chipName() {
  struct utsname names {};
  if (::uname(&names) != 0) return unknown;
  return Text::utf8(Text::codePoints(names.machine));
}

std::string operatingSystemText() {
  return QSysInfo::prettyProductName().toStdString();
}

BugReportMachine collect(const BuildInfo& build, const MachinePermissions& permissions,
                         InputDeviceSource& input, const MachineFiles& files) {
  BugReportMachine machine;
  machine.version = build.version;
  machine.build = build.buildNumber;
  machine.macOS = operatingSystemText();
  machine.model = modelName(files);
  machine.chip = chipName();
  machine.inputDevice = input.defaultInputDeviceName().value_or(noInputDevice);
  machine.microphone = permissions.microphone;
  machine.speechRecognition = permissions.speechRecognition;
  // Either flag is enough: a capture that has worked outweighs a check that says no.
  machine.screenRecording = permissions.screenRecording || permissions.screenRecordingProven;
  machine.inputMonitoring = permissions.inputMonitoring;
  return machine;
}

}  // namespace quillory::MachineDetails
