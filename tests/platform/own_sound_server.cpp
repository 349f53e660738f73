#include "tests/platform/own_sound_server.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/temp_dir.h"

namespace quillory::testing {

OwnServer::OwnServer(const std::filesystem::path& dir) : dir_(dir) {
  std::filesystem::create_directories(dir_ / "runtime");
  std::filesystem::permissions(dir_ / "runtime", std::filesystem::perms::owner_all);
  writeFile(dir_ / "server.pa",
            "load-module module-native-protocol-unix auth-anonymous=1 socket=" + socket() +
                "\nload-module module-null-sink sink_name=own_out rate=48000 channels=2"
                "\nload-module module-null-sink sink_name=own_mic rate=48000 channels=1"
                "\nset-default-sink own_out\nset-default-source own_mic.monitor\n");
}

void OwnServer::start(const std::vector<std::string>& options) {
  using namespace std::chrono_literals;
  std::filesystem::remove(socket());
  std::vector<std::string> command{"pulseaudio",
                                   "-n",
                                   "-F",
                                   (dir_ / "server.pa").string(),
                                   "--daemonize=no",
                                   "--exit-idle-time=-1",
                                   "--disallow-exit",
                                   "--log-target=file:" + (dir_ / "server.log").string()};
  command.insert(command.end(), options.begin(), options.end());
  process_ = std::make_unique<ChildProcess>(
      command, std::vector<std::string>{"XDG_RUNTIME_DIR=" + (dir_ / "runtime").string()});
  ASSERT_TRUE(eventually(
      [&] { return run("PULSE_SERVER=" + address() + " pactl info >/dev/null 2>&1"); }, 10s));
}

}  // namespace quillory::testing
