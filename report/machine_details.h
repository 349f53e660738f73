#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "report/bug_report.h"
#include "session/build_info.h"

namespace quillory {

class InputDeviceSource;

// The permission flags as the session model last read them.
struct MachinePermissions {
  bool microphone = false;
  bool speechRecognition = false;
  bool screenRecording = false;
  // An app-audio capture started in this run: it proves screen capture works even where the
  // check says otherwise.
  bool screenRecordingProven = false;
  bool inputMonitoring = false;
};

// Where the firmware names the machine: DMI on PCs, the device tree on boards without DMI.
struct MachineFiles {
  std::filesystem::path dmiProductName = "/sys/class/dmi/id/product_name";
  std::filesystem::path deviceTreeModel = "/proc/device-tree/model";
};

namespace MachineDetails {

inline constexpr const char* unknown = "Unknown";
inline constexpr const char* noInputDevice = "No input device";

// A firmware text file's value: the bytes before the first zero byte, invalid UTF-8 replaced,
// the file's trailing white space dropped; none when unreadable or empty.
std::optional<std::string> firmwareText(const std::filesystem::path& file);

// The DMI product name, else the device-tree model, else "Unknown".
std::string modelName(const MachineFiles& files);
// The processor architecture as uname names it, or "Unknown".
std::string chipName();
// The operating system and its version, as Qt words it.
std::string operatingSystemText();

BugReportMachine collect(const BuildInfo& build, const MachinePermissions& permissions,
                         InputDeviceSource& input, const MachineFiles& files = {});

}  // namespace MachineDetails

}  // namespace quillory
