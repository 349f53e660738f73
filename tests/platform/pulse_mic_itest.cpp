// Needs the private sound server of scripts/test (PULSE_SERVER, QUILLORY_TEST_MIC_SINK).
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "capture/audio/mic_capture.h"
#include "platform/pulse/pulse_mic_input.h"
#include "runtime/clock.h"
#include "runtime/manual_scheduler.h"
#include "tests/platform/audio_test_support.h"
#include "tests/platform/own_sound_server.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using testing::ScopedEnvironment;

using namespace std::chrono_literals;
using testing::eventually;

// The sink that plays into the microphone; its monitor also serves as a second source to switch
// to.
std::string micSink() {
  const char* sink = std::getenv("QUILLORY_TEST_MIC_SINK");
  return sink ? sink : "quillory_mic_feed";
}

class PulseMic : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("PULSE_SERVER")) GTEST_SKIP() << "needs the sound server of scripts/test";
    defaultSource_ = testing::output("pactl get-default-source");
    while (!defaultSource_.empty() && defaultSource_.back() == '\n') defaultSource_.pop_back();
    capture.onBuffer = [this](const PCMBufferPtr& buffer) { audio.add(buffer); };
    capture.onLevel = [this](float level) { audio.addLevel(level); };
    capture.onConfigurationChange = [this] { ++notices; };
  }
  void TearDown() override {
    // Stopping comes first because the callbacks write to audio and notices, which are declared
    // after capture and so destroyed before it. A skipped test has no source noted and restores
    // nothing.
    capture.stop();
    if (!defaultSource_.empty()) testing::run("pactl set-default-source " + defaultSource_);
  }

  // Notices seen on the main thread, which the tests pump.
  int noticesOnMain() {
    mainThread.runPending();
    return notices.load();
  }

  SystemClock clock;
  ManualScheduler mainThread;
  MicCapture capture{pulseMicInputFactory(), clock, mainThread};
  testing::BufferCollector audio;
  std::atomic<int> notices{0};
  std::string defaultSource_;
};

// The real input, with a hook right after it answered whether it runs: where the capture reads
// the input's state once it has started it.
class HookedInput final : public MicInput {
 public:
  // `notices` counts the notices the real input gives.
  HookedInput(std::unique_ptr<MicInput> inner, std::function<void()> afterRunningCheck,
              std::atomic<int>& notices)
      : inner_(std::move(inner)),
        afterRunningCheck_(std::move(afterRunningCheck)),
        notices_(notices) {}
  StreamSampleSpec inputFormat() override { return inner_->inputFormat(); }
  void installTap(uint32_t frames, StreamSampleSpec format,
                  std::function<void(const ServerAudio&)> tap) override {
    inner_->installTap(frames, format, std::move(tap));
  }
  void removeTap() override { inner_->removeTap(); }
  void observeConfigurationChange(std::function<void()> notice) override {
    inner_->observeConfigurationChange([this, notice = std::move(notice)] {
      // Counted before it is passed on, so this tells what the real input gave even when the
      // capture keeps it from its owner.
      ++notices_;
      notice();
    });
  }
  void removeObserver() override { inner_->removeObserver(); }
  void start() override { inner_->start(); }
  bool isRunning() const override {
    // The answer is taken before the hook runs, so the capture still hears that the input runs
    // although the hook has killed the server meanwhile. The exchange empties the member first, so
    // the hook runs once however often the capture asks.
    const bool running = inner_->isRunning();
    if (auto after = std::exchange(afterRunningCheck_, nullptr)) after();
    return running;
  }
  void stop() override { inner_->stop(); }

 private:
  std::unique_ptr<MicInput> inner_;
  mutable std::function<void()> afterRunningCheck_;
  std::atomic<int>& notices_;
};

// Stands between one client and a sound server and ends the connection when the client sends
// a given request, as a server that dies at that moment would. The native protocol's packets
// are a 20-byte descriptor (length, channel, ...; big-endian) and a payload; a command packet
// (channel 0xFFFFFFFF) opens with its command number, tagged 'L'.
class CuttingProxy {
 public:
  CuttingProxy(const std::filesystem::path& socketPath, std::string serverSocket, uint32_t command)
      : path_(socketPath), server_(std::move(serverSocket)), command_(command) {
    // Bound and listening before the thread starts, so a client may connect as soon as the
    // constructor returns.
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = unixAddress(path_.string());
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 1) != 0) {
      ADD_FAILURE() << "proxy socket: " << std::strerror(errno);
    }
    thread_ = std::thread([this] { serve(); });
  }
  ~CuttingProxy() {
    // The thread's polls last at most 50 ms before it looks at stop_ again, so an idle client does
    // not hold up the join. The listener is closed only afterwards, as the thread may still be
    // polling it.
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  std::string address() const { return "unix:" + path_.string(); }
  bool cut() const { return cut_; }

 private:
  static sockaddr_un unixAddress(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
  }
  static uint32_t bigEndian(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    // The cast keeps a byte of 0x80 or more from being sign-extended over the bytes before it. The
    // bytes 00 00 00 17 (hex) give 0x17, which is 23. The caller makes sure that four bytes are
    // there.
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
  }
  bool waitReadable(int fd) const {
    pollfd entry{fd, POLLIN, 0};
    while (!stop_) {
      if (::poll(&entry, 1, 50) > 0) return true;
    }
    return false;
  }

  // Takes a single client, connects to the real server on its behalf and passes bytes both ways
  // until the cut, the end of either side or the destructor. Both sockets are closed at the end,
  // so the client sees its connection drop.
  void serve() {
    if (!waitReadable(listener_)) return;
    // Close-on-exec, so that no child process started meanwhile holds a copy that would keep the
    // connection open after the close below.
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = unixAddress(server_);
    if (client < 0 ||
        ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      if (client >= 0) ::close(client);
      ::close(server);
      return;
    }
    // Bytes from the client are gathered here because a read may end in the middle of a packet;
    // the rest comes with a later read.
    std::string fromClient;
    char chunk[65536];
    while (!stop_ && !cut_) {
      pollfd entries[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      if (::poll(entries, 2, 50) <= 0) continue;
      if (entries[1].revents) {
        const ssize_t n = ::read(server, chunk, sizeof chunk);
        if (n <= 0 || ::send(client, chunk, static_cast<size_t>(n), MSG_NOSIGNAL) != n) break;
      }
      if (entries[0].revents) {
        const ssize_t n = ::read(client, chunk, sizeof chunk);
        if (n <= 0) break;
        fromClient.append(chunk, static_cast<size_t>(n));
        // Whole packets only, so the one to cut at never reaches the server.
        while (fromClient.size() >= 20 && fromClient.size() >= 20 + bigEndian(fromClient, 0)) {
          // A payload length of 5 gives 25 bytes: the descriptor takes 0 to 19, the tag 20 and the
          // command number 21 to 24. So 25 is the least size at which the command may be read; a
          // packet on another channel is passed on unexamined.
          const size_t size = 20 + bigEndian(fromClient, 0);
          if (bigEndian(fromClient, 4) == 0xFFFFFFFFu && size >= 25 && fromClient[20] == 'L' &&
              bigEndian(fromClient, 21) == command_) {
            cut_ = true;
            break;
          }
          if (::send(server, fromClient.data(), size, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) {
            break;
          }
          fromClient.erase(0, size);
        }
      }
    }
    ::close(client);
    ::close(server);
  }

  std::filesystem::path path_;
  std::string server_;
  uint32_t command_;
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<bool> cut_{false};
  std::thread thread_;
};

// The native protocol's request for one source's details.
constexpr uint32_t getSourceInfoCommand = 23;

TEST_F(PulseMic, SpeechIntoTheMicrophoneArrivesAs16kMonoWithItsLevel) {
  testing::TempDir dir;
  testing::makeSpeech(dir / "speech.wav", "Hello there. The quick brown fox jumps over the dog.");
  capture.start();
  ASSERT_TRUE(capture.isRunning());
  // Silence counts as frames too, so the second of audio awaited below is measured from here:
  // 16000 more frames at 16 kHz.
  const size_t silentFrames = audio.samples().size();
  testing::ChildProcess player(
      {"paplay", "--latency-msec=30", "-d", micSink(), (dir / "speech.wav").string()});
  ASSERT_TRUE(player.waitExit(20s));
  ASSERT_TRUE(audio.waitFrames(silentFrames + 16000, 5s));
  capture.stop();

  for (const auto& format : audio.formats()) ASSERT_EQ(format, AudioFormat::target());
  EXPECT_GT(testing::rms(audio.samples()), 0.01);
  const auto levels = audio.levels();
  ASSERT_FALSE(levels.empty());
  EXPECT_GT(*std::max_element(levels.begin(), levels.end()), 0.02f);
}

TEST_F(PulseMic, ADefaultSourceChangeFiresTheNoticeOnce) {
  capture.start();
  ASSERT_TRUE(capture.isRunning());
  ASSERT_TRUE(testing::run("pactl set-default-source " + micSink() + ".monitor"));
  EXPECT_TRUE(eventually([&] { return noticesOnMain() >= 1; }, 5s));
  // A second notice of the same change would come within the server's next round trips.
  testing::output("pactl info");
  EXPECT_FALSE(eventually([&] { return noticesOnMain() > 1; }, 500ms));
  EXPECT_EQ(notices.load(), 1);
}

TEST_F(PulseMic, WithoutASoundServerStartFailsClearlyAndLeavesNothingRunning) {
  // A first round, so that whatever is set up once and then kept is already in the counts taken
  // after it.
  capture.start();
  ASSERT_TRUE(capture.isRunning());
  capture.stop();
  const int threads = testing::threadCount();
  const int files = testing::openFileCount();
  // The start without a server happens over a running capture, so the counts below, first taken
  // while stopped, also prove that the old input is gone.
  capture.start();
  ASSERT_TRUE(capture.isRunning());

  testing::TempDir dir;
  const std::string server = std::getenv("PULSE_SERVER");
  setenv("PULSE_SERVER", ("unix:" + (dir / "nobody-listens").string()).c_str(), 1);
  try {
    capture.start();
    ADD_FAILURE() << "started without a server";
  } catch (const PlatformError& error) {
    EXPECT_EQ(error.domain(), "PulseAudio");
    EXPECT_NE(std::string(error.what()).find("sound server"), std::string::npos) << error.what();
  }
  // The catch above lets the test get here, so the shared server is named again for TearDown.
  setenv("PULSE_SERVER", server.c_str(), 1);
  EXPECT_FALSE(capture.isRunning());
  EXPECT_EQ(testing::threadCount(), threads);
  EXPECT_EQ(testing::openFileCount(), files);
}

TEST_F(PulseMic, AHundredStartsAndStopsLeaveNoStreamThreadOrFileBehind) {
  capture.start();
  capture.stop();
  const int streams = testing::sourceOutputCount();
  const int threads = testing::threadCount();
  const int files = testing::openFileCount();
  for (int i = 0; i < 100; ++i) {
    capture.start();
    ASSERT_TRUE(capture.isRunning()) << "round " << i;
    capture.stop();
  }
  EXPECT_FALSE(capture.isRunning());
  // Threads and files belong to this process and must be gone when stop returns; the server drops
  // its stream in its own time, so that count is waited for.
  EXPECT_EQ(testing::threadCount(), threads);
  EXPECT_EQ(testing::openFileCount(), files);
  EXPECT_TRUE(eventually([&] { return testing::sourceOutputCount() == streams; }, 3s));
}

TEST_F(PulseMic, AServerLostRightAfterTheStartFoundTheInputRunningIsReported) {
  testing::TempDir dir;
  testing::OwnServer server(dir / "server");
  server.start();
  ScopedEnvironment own("PULSE_SERVER", server.address());
  std::atomic<int> given{0};
  int made = 0;
  MicCapture lost(
      [&]() -> std::unique_ptr<MicInput> {
        // The first input is made with the capture; the one its start makes is the one lost.
        std::function<void()> hook;
        if (++made == 2) {
          hook = [&] {
            // The hook holds the start until the real input has told of the loss, which puts that
            // notice between the capture's check and the end of its start.
            server.kill();
            EXPECT_TRUE(eventually([&] { return given.load() > 0; }, 5s));
          };
        }
        return std::make_unique<HookedInput>(pulseMicInputFactory()(), hook, given);
      },
      clock, mainThread);
  lost.onConfigurationChange = [this] { ++notices; };
  lost.start();
  // The start returned without an error, so the owner learns of the loss through this one notice.
  EXPECT_TRUE(eventually([&] { return noticesOnMain() == 1; }, 5s));
  EXPECT_FALSE(lost.isRunning());
  lost.stop();
}

TEST_F(PulseMic, AServerLostAfterADefaultSourceChangeIsReportedToo) {
  testing::TempDir dir;
  testing::OwnServer server(dir / "server");
  server.start();
  // Also steers the pactl command below to the own server, and is undone before TearDown, which is
  // for the shared one.
  ScopedEnvironment own("PULSE_SERVER", server.address());
  MicCapture ownCapture(pulseMicInputFactory(), clock, mainThread);
  ownCapture.onConfigurationChange = [this] { ++notices; };
  ownCapture.start();
  ASSERT_TRUE(ownCapture.isRunning());
  // A change that the owner lets pass (as one that comes while it starts the input).
  ASSERT_TRUE(
      eventually([] { return testing::run("pactl set-default-source own_out.monitor"); }, 5s));
  // The first notice is for the change, and the capture runs on since nobody restarts it; the loss
  // must then still add a second.
  ASSERT_TRUE(eventually([&] { return noticesOnMain() == 1; }, 5s));
  EXPECT_TRUE(ownCapture.isRunning());

  server.kill();
  EXPECT_TRUE(eventually([&] { return noticesOnMain() == 2; }, 5s));
  EXPECT_FALSE(ownCapture.isRunning());
  ownCapture.stop();
}

TEST_F(PulseMic, AServerLostBeforeItToldTheSourcesFormatIsALostConnection) {
  testing::TempDir dir;
  testing::OwnServer server(dir / "server");
  server.start();
  // Declared before the environment value and the capture, so it is still there when they go.
  CuttingProxy proxy(dir / "proxy", server.socket(), getSourceInfoCommand);
  ScopedEnvironment cut("PULSE_SERVER", proxy.address());
  // Shared memory comes as file descriptors beside the bytes, which the proxy does not pass on.
  testing::writeFile(dir / "client.conf", "enable-shm = no\nenable-memfd = no\n");
  ScopedEnvironment noSharedMemory("PULSE_CLIENTCONFIG", (dir / "client.conf").string());
  MicCapture cutCapture(pulseMicInputFactory(), clock, mainThread);
  try {
    cutCapture.start();
    ADD_FAILURE() << "started without a server";
  } catch (const CaptureError& error) {
    // This type would hide that the connection was lost, so it fails the test even though the
    // start did fail.
    ADD_FAILURE() << "reported as: " << error.what();
  } catch (const PlatformError& error) {
    EXPECT_EQ(error.domain(), "PulseAudio");
    // A search back from position 0 can match only at the very start, so this checks the opening
    // words and leaves the reason after them free.
    EXPECT_EQ(std::string(error.what()).rfind("The connection to the sound server was lost: ", 0),
              0u)
        << error.what();
  }
  // Shows that the proxy saw the awaited request, so the start did not fail earlier for some other
  // reason.
  EXPECT_TRUE(proxy.cut());
  EXPECT_FALSE(cutCapture.isRunning());
}

}  // namespace
}  // namespace quillory
