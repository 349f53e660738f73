/*
 * Runs a private PipeWire or PulseAudio server for tests, with null sinks as its devices. The
 * constructor only prepares directories and a configuration; start launches the processes and then
 * sets up devices and defaults through pactl, retrying where the server lags behind. A failed
 * ASSERT merely returns from start, so callers have to check for a fatal failure themselves.
 * ScopedEnvironment changes one variable for as long as it lives.
 */
#include "tests/platform/own_sound_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "tests/support/temp_dir.h"

namespace quillory::testing {

OwnServer::OwnServer(const std::filesystem::path& dir, bool realMicrophone)
    : dir_(dir), pipeWire_(soundServerIsPipeWire()), realMicrophone_(realMicrophone) {
  std::filesystem::create_directories(runtime() / "pulse");
  std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all);
  // Only PulseAudio is started with this script; its -n option skips the default one, so this
  // socket is all it loads at startup.
  writeFile(dir_ / "server.pa",
            "load-module module-native-protocol-unix auth-anonymous=1 socket=" + socket() + "\n");
}

void OwnServer::start() {
  using namespace std::chrono_literals;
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
    // exec replaces the shell, so the child process is the server itself and not a shell around
    // it. Output is appended because the PipeWire programs share one log.
    processes_.push_back(std::make_unique<ChildProcess>(
        std::vector<std::string>{"sh", "-c", "exec " + program + " >>'" + log + "' 2>&1"}, env));
  }
  const std::string pactl = "PULSE_SERVER=" + address() + " pactl ";
  ASSERT_TRUE(eventually([&] { return run(pactl + "info >/dev/null 2>&1"); }, 10s));
  // What is played into own_mic comes out of own_mic.monitor, which is how a test speaks into the
  // microphone.
  for (const char* sink : {"own_out rate=48000 channels=2", "own_mic rate=48000 channels=1"}) {
    ASSERT_TRUE(run(pactl + "load-module module-null-sink sink_name=" + sink + " >/dev/null"));
  }
  if (realMicrophone_) {
    // Wraps the monitor in a source of its own, for tests that need an input that is not listed as
    // a monitor.
    ASSERT_TRUE(run(pactl + "load-module module-remap-source source_name=own_mic_input "
                            "master=own_mic.monitor >/dev/null"));
  }
  const std::string source = realMicrophone_ ? "own_mic_input" : "own_mic.monitor";
  // PipeWire makes the devices a moment after load-module returns, and refuses them as defaults
  // till then.
  ASSERT_TRUE(eventually(
      [&] {
        // The names are read back as well, so a set command that reports success without taking
        // effect is tried again. pactl ends its answer with a newline, hence the one in the
        // comparison.
        return run(pactl + "set-default-sink own_out >/dev/null 2>&1") &&
               run(pactl + "set-default-source " + source + " >/dev/null 2>&1") &&
               output(pactl + "get-default-sink") == "own_out\n" &&
               output(pactl + "get-default-source") == source + "\n";
      },
      10s))
      << "default sink " << output(pactl + "get-default-sink 2>&1") << "default source "
      << output(pactl + "get-default-source 2>&1") << "sources:\n"
      << output(pactl + "list short sources 2>&1") << "server log:\n"
      << output("tail -n 40 '" + log + "'");
}

ScopedEnvironment::ScopedEnvironment(std::string name, const std::string& value)
    : name_(std::move(name)) {
  // saved_ stays empty only if the variable was unset, so the destructor can tell that from an
  // empty value and remove it again.
  if (const char* saved = std::getenv(name_.c_str())) saved_ = saved;
  setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment() {
  if (saved_) {
    setenv(name_.c_str(), saved_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

}  // namespace quillory::testing
