#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "session/services/file_revealer.h"
#include "session/services/local_key_monitor.h"
#include "session/services/permissions.h"
#include "session/services/running_apps.h"
#include "session/services/settings_opener.h"

namespace quillory::testing {

// The permissions as the test sets them. A request of an undecided permission takes the
// answer given for it; with holdAnswers the answer waits until the test calls answer().
class FakePermissions final : public Permissions {
 public:
  bool screen = true;
  Status mic = Status::authorized;
  Status speech = Status::authorized;
  Status micAnswer = Status::authorized;
  Status speechAnswer = Status::authorized;
  bool holdAnswers = false;
  std::vector<std::string> requests;

  bool screenCaptureAllowed() override { return screen; }
  void requestScreenCapture() override { requests.push_back("screen"); }
  Status microphone() override { return mic; }
  Status speechRecognition() override { return speech; }
  void requestMicrophone(std::function<void()> answered) override;
  void requestSpeechRecognition(std::function<void()> answered) override;
  // Gives the held answers, in the order they were asked for.
  void answer();

 private:
  void give(std::function<void()> answer);
  std::vector<std::function<void()>> held_;
};

class FakeRunningApps final : public RunningApps {
 public:
  std::vector<RunningApplication> apps;
  // Running without appearing in the list (background processes).
  std::set<std::string> alsoRunning;
  std::optional<std::string> own = std::string("quillory");

  std::vector<RunningApplication> runningApplications() override { return apps; }
  bool isRunning(const std::string& bundleID) override;
  std::optional<std::string> ownBundleID() override { return own; }

  // A regular application.
  void add(std::string bundleID, std::string name);
};

class FakeFileRevealer final : public FileRevealer {
 public:
  std::vector<std::string> calls;  // "reveal <path>", "open <path>"
  void revealFile(const std::filesystem::path& file) override {
    calls.push_back("reveal " + file.string());
  }
  void openFolder(const std::filesystem::path& folder) override {
    calls.push_back("open " + folder.string());
  }
};

class FakeSettingsOpener final : public SettingsOpener {
 public:
  std::vector<PrivacyPane> opened;
  void open(PrivacyPane pane) override { opened.push_back(pane); }
};

// Key presses in the app's own windows, given by the test while a monitor is installed.
class FakeLocalKeyMonitor final : public LocalKeyMonitor {
 public:
  int installed = 0;  // installations alive now
  int installs = 0;   // ever made

  std::unique_ptr<Installation> install(
      std::function<bool(const PushToTalkEvent&)> handler) override;
  // Whether the event was consumed; none when no monitor is installed.
  std::optional<bool> press(const PushToTalkEvent& event);

 private:
  class Watch;
  std::function<bool(const PushToTalkEvent&)> handler_;
};

}  // namespace quillory::testing
