#pragma once

#include <functional>
#include <memory>
#include <string>

#include "runtime/scheduler.h"

namespace quillory {

// What a quit needs of the session; the session model satisfies it.
class QuitSession {
 public:
  virtual ~QuitSession() = default;
  virtual bool isCapturing() const = 0;
  // Stops the running session; `done` runs on the main thread once it has stopped.
  virtual void stop(std::function<void()> done) = 0;
  // Writes the stop time into a transcript that is still open and closes it.
  virtual void finishOpenTranscript() = 0;
};

// The one way the application ends, whatever asked (Quit, the main window's close, a signal):
// a running session is stopped and its transcript closed first. Main thread only.
class AppTermination {
 public:
  enum class Reply { terminateNow, terminateLater };

  // A stop that has not finished by then will not: the transcript is finished and the
  // application quits anyway, so no invisible process is left behind.
  static constexpr double stopTimeoutSeconds = 5;

  // `terminate` ends the application; it is called once.
  AppTermination(Scheduler& main, std::function<void(const std::string&)> log,
           std::function<void()> terminate);
  ~AppTermination();
  AppTermination(const AppTermination&) = delete;
  AppTermination& operator=(const AppTermination&) = delete;

  // The process-wide values the windows read and write.
  bool setupGuideWindowOpen() const { return setupGuideWindowOpen_; }
  void setSetupGuideWindowOpen(bool open) { setupGuideWindowOpen_ = open; }
  bool quitRequested() const { return quitRequested_; }
  // Stored by the main window when it first shows.
  void setTerminationModel(std::weak_ptr<QuitSession> model) { terminationModel_ = std::move(model); }

  // The decision alone: a later reply is followed by one termination once the stop ends.
  Reply shouldTerminate();
  // Asks to quit; terminates now when the decision allows it.
  void requestQuit();
  // The main window is closing: a quit, unless one is already under way.
  void mainWindowClosing();

  bool finishingCapture() const { return finishingCapture_; }

 private:
  void stopFinished(bool timedOut);
  void terminateNow();

  Scheduler& main_;
  std::function<void(const std::string&)> log_;
  std::function<void()> terminate_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  bool setupGuideWindowOpen_ = false;
  bool quitRequested_ = false;
  bool finishingCapture_ = false;
  bool terminated_ = false;
  std::weak_ptr<QuitSession> terminationModel_;
  CancelHandle stopTimeout_;
};

}  // namespace quillory
