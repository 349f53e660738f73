#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/audio/app_audio_capturer.h"
#include "capture/audio/mic_capturer.h"
#include "capture/speech/transcriber.h"

namespace quillory::testing {

// One log of what the fakes below were asked to do, in order, as short texts ("audio start
// org.tavro", "mic stop", "tavro setPrerollSeconds 0.8"), so a scenario reads as what happened.
using CallLog = std::vector<std::string>;

// The app-audio capture as its owner sees it. The test fires its callbacks itself (standing
// in for the capture's threads).
class FakeAppAudioCapturer final : public AppAudioCapturer {
 public:
  explicit FakeAppAudioCapturer(CallLog& log) : log_(log) {}

  // Each start throws the next of these first; a PlatformError or a CaptureError.
  std::deque<std::exception_ptr> startFailures;
  std::optional<StreamFrame> frame;
  bool running = false;

  void start(const std::string& bundleID) override;
  void stop() override;
  void watchOutputDevice() override;
  std::optional<StreamFrame> latestFrame(double maxAge) const override;

 private:
  CallLog& log_;
};

class FakeMicCapturer final : public MicCapturer {
 public:
  explicit FakeMicCapturer(CallLog& log) : log_(log) {}

  // Each start throws the next of these first (a PlatformError or a CaptureError); without
  // one, the start leaves the capture running unless the next notRunningAfterStart says no.
  std::deque<std::exception_ptr> startFailures;
  std::deque<bool> notRunningAfterStart;
  bool running = false;

  void start() override;
  void stop() override;
  bool isRunning() const override { return running; }

 private:
  CallLog& log_;
};

// A transcriber that only records: the test plays its callbacks (standing in for its queue).
class FakeTranscriber final : public Transcriber {
 public:
  FakeTranscriber(std::string name, CallLog& log) : name_(std::move(name)), log_(log) {}

  std::vector<std::string> contextualStrings;
  bool addsPunctuation = false;
  bool isSecondEngine = false;
  bool reopensAfterFinal = true;
  double prerollSeconds = -1;
  bool forcesServer = false;
  bool reportsClash = false;
  bool holdLineOpen = false;
  int appended = 0;

  void append(const PCMBuffer& buffer) override;
  void start() override;
  void stop() override;
  void pause() override;
  void bufferOnly() override;
  void setForcesServer(bool forces) override;
  void setReportsClash(bool reports) override;
  void setHoldLineOpen(bool hold) override;
  void setPrerollSeconds(double seconds) override;
  void setContextualStrings(std::vector<std::string> strings) override;
  void setIsSecondEngine(bool second) override;
  void setReopensAfterFinal(bool reopens) override;
  void endAudio() override;
  void setAddsPunctuation(bool adds) override;

 private:
  void record(const std::string& call);
  std::string name_;
  CallLog& log_;
};

// How many entries of the log begin with `prefix`.
int countCalls(const CallLog& log, const std::string& prefix);

}  // namespace quillory::testing
