#include "tests/platform/own_sound_server.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/temp_dir.h"

namespace quillory::testing {

using namespace std::chrono_literals;

OwnSoundServer::OwnSoundServer(const std::filesystem::path& dir, bool microphone)
    : dir_(dir), pipeWire_(soundServerIsPipeWire()), microphone_(microphone) {
  std::filesystem::create_directories(runtime() / "pulse");
  std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all);
  writeFile(dir_ / "server.pa",
            "load-module module-native-protocol-unix auth-anonymous=1 socket=" + socket() + "\n");
}

OwnSoundServer::~OwnSoundServer() {
  kill();
}

std::string OwnSoundServer::socket() const {
  return (runtime() / "pulse" / "native").string();
}

std::string OwnSoundServer::address() const {
  return "unix:" + socket();
}

void OwnSoundServer::start() {
  std::filesystem::remove(socket());
  const std::vector<std::string> env{"XDG_RUNTIME_DIR=" + runtime().string(),
                                     "PIPEWIRE_RUNTIME_DIR=" + runtime().string(),
                                     "XDG_STATE_HOME=" + (dir_ / "state").string()};
  const std::string log = (dir_ / "server.log").string();
  const std::vector<std::string> programs =
      pipeWire_ ? std::vector<std::string>{"pipewire", "wireplumber", "pipewire-pulse"}
                : std::vector<std::string>{"pulseaudio -n -F '" + (dir_ / "server.pa").string() +
                                           "' --daemonize=no --exit-idle-time=-1 --disallow-exit"};
  for (const auto& program : programs) {
    processes_.push_back(std::make_unique<ChildProcess>(
        std::vector<std::string>{"sh", "-c", "exec " + program + " >>'" + log + "' 2>&1"}, env));
  }
  ASSERT_TRUE(eventually([&] { return run(pactl() + "info >/dev/null 2>&1"); }, 10s));
  ASSERT_TRUE(run(pactl() + "load-module module-null-sink sink_name=own_out rate=48000 channels=2 "
                            ">/dev/null"));
  if (microphone_) {
    ASSERT_TRUE(run(pactl() +
                    "load-module module-null-sink sink_name=own_mic_feed rate=48000 channels=1 "
                    ">/dev/null"));
    ASSERT_TRUE(run(pactl() + "load-module module-remap-source source_name=own_mic "
                              "master=own_mic_feed.monitor >/dev/null"));
  }
  ASSERT_TRUE(run(pactl() + "set-default-sink own_out"));
  ASSERT_TRUE(eventually([&] { return output(pactl() + "get-default-sink") == "own_out\n"; }, 10s));
  if (microphone_) {
    ASSERT_TRUE(run(pactl() + "set-default-source own_mic"));
    ASSERT_TRUE(
        eventually([&] { return output(pactl() + "get-default-source") == "own_mic\n"; }, 10s));
  }
}

void OwnSoundServer::kill() {
  while (!processes_.empty()) processes_.pop_back();
}

SoundServerOverride::SoundServerOverride(const std::string& address) {
  if (const char* shared = std::getenv("PULSE_SERVER")) previous_ = shared;
  setenv("PULSE_SERVER", address.c_str(), 1);
}

SoundServerOverride::~SoundServerOverride() {
  if (previous_.empty()) {
    unsetenv("PULSE_SERVER");
  } else {
    setenv("PULSE_SERVER", previous_.c_str(), 1);
  }
}

}  // namespace quillory::testing
