#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/audio_test_support.h"

namespace quillory::testing {

// A sound server of the test's own, on a socket in a temporary folder, for tests that kill the
// server under a client. It has a null sink "own_out" (the default sink) and a null sink
// "own_mic" whose monitor is the default source.
class OwnServer {
 public:
  explicit OwnServer(const std::filesystem::path& dir);
  std::string socket() const { return (dir_ / "native").string(); }
  std::string address() const { return "unix:" + socket(); }
  // Starts the server, with more of pulseaudio's options when given, and waits (bounded) until
  // it answers; a test failure when it does not.
  void start(const std::vector<std::string>& options = {});
  // Kills the server and waits for it to end.
  void kill() { process_.reset(); }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace quillory::testing
