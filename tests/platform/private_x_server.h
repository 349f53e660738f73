#pragma once

#include <sys/types.h>

#include <string>

namespace quillory::testing {

// An Xvfb of the test's own, for tests that kill the server under a connection.
class PrivateXServer {
 public:
  // Starts Xvfb with one screen of the given size and depth and waits (bounded) until it names
  // its display; display() is empty on failure.
  explicit PrivateXServer(const std::string& screen = "640x480x24");
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  const std::string& display() const { return display_; }
  pid_t pid() const { return pid_; }
  // Kills the server and waits for it to end.
  void kill();
  // Stops the server without ending it: its clients' requests go unanswered.
  void freeze();

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace quillory::testing
