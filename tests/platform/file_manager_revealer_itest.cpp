// Starts a session bus of its own (dbus-daemon) with a fake file manager on it.
#include "platform/qt/file_manager_revealer.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QThread>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "tests/platform/audio_test_support.h"
#include "tests/support/qt/qt_test_loop.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::eventually;

// Answers the FileManager1 calls and records them as "<method> <uri>".
class FakeFileManager final : public QDBusVirtualObject {
 public:
  // Returning false tells Qt the message was not handled here. Only the first argument, the list
  // of URIs, is recorded; later arguments are ignored.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != "org.freedesktop.FileManager1") return false;
    const auto arguments = message.arguments();
    std::string call = message.member().toStdString();
    if (!arguments.isEmpty()) {
      for (const auto& uri : arguments.front().toStringList()) call += " " + uri.toStdString();
    }
    {
      // The list is filled on the fake's thread while the test polls recorded() from its own, so
      // both sides take the lock. The call is recorded before the reply goes out, so a caller that
      // waited for the reply finds it in the list.
      std::lock_guard lock(mutex);
      calls.push_back(call);
    }
    connection.send(message.createReply());
    return true;
  }
  QString introspect(const QString&) const override { return {}; }

  std::vector<std::string> recorded() {
    std::lock_guard lock(mutex);
    return calls;
  }

  std::mutex mutex;
  std::vector<std::string> calls;
};

// The fake's own thread, with its own connection: the revealer's calls block until answered.
class FileManagerThread final : public QThread {
 public:
  explicit FileManagerThread(QString address) : address_(std::move(address)) {}
  void run() override {
    // Connection and fake are created inside run() so that they belong to this thread, whose event
    // loop delivers the calls while the test thread may be blocked in one.
    QDBusConnection bus = QDBusConnection::connectToBus(address_, "fake-file-manager");
    FakeFileManager manager;
    // The object is registered before the name, so whoever sees the service on the bus finds the
    // object behind it.
    ready = bus.registerVirtualObject("/org/freedesktop/FileManager1", &manager) &&
            bus.registerService("org.freedesktop.FileManager1");
    fake = &manager;
    // Set last, so a waiter that sees it can read `ready` and `fake`. It is set after a failed
    // registration too, which makes the test fail on `ready` at once instead of waiting out the
    // timeout.
    started = true;
    exec();
    fake = nullptr;
    bus.unregisterObject("/org/freedesktop/FileManager1");
    // Connection names are shared by the whole process, and connecting under a name still in use
    // returns the old connection. Dropping it lets the next test reach its own new bus.
    QDBusConnection::disconnectFromBus("fake-file-manager");
  }
  std::atomic<bool> started{false};
  std::atomic<bool> ready{false};
  std::atomic<FakeFileManager*> fake{nullptr};

 private:
  QString address_;
};

class FileManagerRevealerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureCoreApplication();
    address = "unix:path=" + (dir / "bus").string();
    bus = std::make_unique<ChildProcess>(std::vector<std::string>{
        "dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address});
    // The daemon starts in the background; its socket file shows that it has got as far as binding
    // the address.
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(dir / "bus"); }, 5s));
  }
  void TearDown() override {
    // Null in tests that run without a file manager. Otherwise the thread has to end here, since
    // destroying a running QThread aborts the program, and its cleanup still needs the bus.
    if (manager) {
      manager->quit();
      manager->wait();
    }
  }
  void startFileManager() {
    manager = std::make_unique<FileManagerThread>(QString::fromStdString(address));
    manager->start();
    ASSERT_TRUE(eventually([&] { return manager->started.load(); }, 5s));
    ASSERT_TRUE(manager->ready.load());
  }

  // A revealer on the test's bus (or another address) whose fallback openings are recorded.
  std::unique_ptr<FileManagerRevealer> makeRevealer(const std::string& on) {
    auto revealer = std::make_unique<FileManagerRevealer>(on);
    revealer->openWithoutFileManager = [this](const std::filesystem::path& folder) {
      fallbacks.push_back(folder.string());
    };
    return revealer;
  }

  // Declared first and so destroyed last, after the daemon whose socket lies in it.
  testing::TempDir dir;
  std::string address;
  std::unique_ptr<ChildProcess> bus;
  std::unique_ptr<FileManagerThread> manager;
  std::vector<std::string> fallbacks;
};

TEST_F(FileManagerRevealerTest, AskTheFileManagerToSelectAFileOrOpenAFolder) {
  startFileManager();
  auto revealer = makeRevealer(address);
  revealer->revealFile("/tmp/Quillory/Transcripts/2025-06/a b.log");
  revealer->openFolder("/tmp/Quillory/Transcripts");
  ASSERT_TRUE(eventually([&] { return manager->fake.load()->recorded().size() == 2; }, 5s));
  EXPECT_EQ(manager->fake.load()->recorded(),
            (std::vector<std::string>{"ShowItems file:///tmp/Quillory/Transcripts/2025-06/a%20b.log",
                                      "ShowFolders file:///tmp/Quillory/Transcripts"}));
  EXPECT_TRUE(fallbacks.empty());
}

TEST_F(FileManagerRevealerTest, WithoutAFileManagerTheFolderOpensInstead) {
  auto revealer = makeRevealer(address);
  revealer->revealFile("/tmp/Quillory/a.log");
  revealer->openFolder("/tmp/Quillory");
  // For a file the fallback opens the parent folder, so both calls record the same path.
  EXPECT_EQ(fallbacks, (std::vector<std::string>{"/tmp/Quillory", "/tmp/Quillory"}));
}

TEST_F(FileManagerRevealerTest, WithoutABusTheFolderOpensInstead) {
  // The fixture's bus is running, but this address names a socket that does not exist, so
  // connecting fails.
  auto revealer = makeRevealer("unix:path=" + (dir / "no-bus").string());
  revealer->openFolder("/tmp/Quillory");
  EXPECT_EQ(fallbacks, (std::vector<std::string>{"/tmp/Quillory"}));
}

}  // namespace
}  // namespace quillory
