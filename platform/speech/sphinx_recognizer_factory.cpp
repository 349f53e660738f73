#include "platform/speech/sphinx_recognizer_factory.h"

#include <mutex>
#include <vector>

#include "platform/speech/sphinx_channel.h"

namespace quillory {

struct SphinxRecognizerFactory::Shared {
  // The newest recognizer's sink: the decoder's own lines (load, vocabulary) go to whichever
  // transcriber log is current.
  void log(const std::string& line) {
    SpeechDiagnosticSink sink;
    {
      std::lock_guard lock(mutex);
      sink = diagnostics;
      if (!sink) {
        held.push_back(line);
        return;
      }
    }
    sink(line);
  }

  void setSink(SpeechDiagnosticSink sink) {
    std::vector<std::string> earlier;
    {
      std::lock_guard lock(mutex);
      diagnostics = sink;
      if (sink) earlier.swap(held);
    }
    for (const auto& line : earlier) sink(line);
  }

  std::mutex mutex;
  SpeechDiagnosticSink diagnostics;
  std::vector<std::string> held;  // lines from before the first recognizer (the load)
  std::unique_ptr<SphinxChannel> channel;
  // A file of the model is missing: its load fails at once.
  bool modelIncomplete = false;
};

namespace {

class SphinxRequest : public SpeechRecognitionRequest {
 public:
  SphinxRequest(SpeechRequestSettings settings, SpeechDiagnosticSink diagnostics)
      : settings_(std::move(settings)), diagnostics_(std::move(diagnostics)) {}

  const SpeechRequestSettings& settings() const override { return settings_; }

  void append(PCMBufferPtr buffer) override {
    if (!buffer || buffer->frameLength() == 0) return;
    std::lock_guard lock(mutex_);
    if (ended_) return;
    if (!task_) {
      // Audio appended before the task exists waits for it, as the recognizer expects.
      pending_.push_back(std::move(buffer));
      return;
    }
    feed(*buffer);
  }

  void endAudio() override {
    std::lock_guard lock(mutex_);
    if (ended_) return;
    ended_ = true;
    if (task_) task_->endAudio();
  }

  void attach(std::shared_ptr<SphinxChannel::Task> task) {
    std::lock_guard lock(mutex_);
    task_ = std::move(task);
    for (const auto& buffer : pending_) feed(*buffer);
    pending_.clear();
    if (ended_) task_->endAudio();
  }

 private:
  void feed(const PCMBuffer& buffer) {
    const float* samples = buffer.floatChannel(0);
    if (samples == nullptr || buffer.format().channels != 1 ||
        buffer.format().sampleRate != 16000) {
      if (!reportedFormat_ && diagnostics_) {
        diagnostics_("sphinx skipped audio that is not 16 kHz mono float");
      }
      reportedFormat_ = true;
      return;
    }
    task_->append(samples, buffer.frameLength());
  }

  const SpeechRequestSettings settings_;
  const SpeechDiagnosticSink diagnostics_;
  std::mutex mutex_;
  std::shared_ptr<SphinxChannel::Task> task_;
  std::vector<PCMBufferPtr> pending_;
  bool ended_ = false;
  bool reportedFormat_ = false;
};

class SphinxTask : public SpeechRecognitionTask {
 public:
  explicit SphinxTask(std::shared_ptr<SphinxChannel::Task> task) : task_(std::move(task)) {}
  void cancel() override { task_->cancel(); }

 private:
  std::shared_ptr<SphinxChannel::Task> task_;
};

class SphinxRecognizer : public SpeechRecognizer {
 public:
  SphinxRecognizer(std::shared_ptr<SphinxRecognizerFactory::Shared> shared,
                   SpeechDiagnosticSink diagnostics)
      : shared_(std::move(shared)), diagnostics_(std::move(diagnostics)) {}

  bool isAvailable() const override { return true; }
  // There is one engine, on this machine.
  bool supportsOnDeviceRecognition() const override { return true; }

  std::shared_ptr<SpeechRecognitionRequest> makeRequest(SpeechRequestSettings settings) override {
    return std::make_shared<SphinxRequest>(std::move(settings), diagnostics_);
  }

  std::shared_ptr<SpeechRecognitionTask> recognitionTask(
      std::shared_ptr<SpeechRecognitionRequest> request, SpeechResultHandler handler) override {
    auto sphinxRequest = std::dynamic_pointer_cast<SphinxRequest>(request);
    if (!sphinxRequest || !handler || !shared_->channel) return nullptr;
    const bool partials = sphinxRequest->settings().shouldReportPartialResults;
    auto task = shared_->channel->begin(
        sphinxRequest->settings().contextualStrings,
        [handler = std::move(handler), partials](const std::optional<SphinxResult>& result,
                                                 const std::optional<SphinxFailure>& failure) {
          if (result && !result->isFinal && !partials) return;
          std::optional<SpeechRecognitionResult> r;
          if (result) r = SpeechRecognitionResult{result->text, result->isFinal};
          std::optional<SpeechRecognitionError> e;
          if (failure)
            e = SpeechRecognitionError{failure->domain, failure->code, failure->description};
          handler(std::move(r), std::move(e));
        });
    sphinxRequest->attach(task);
    return std::make_shared<SphinxTask>(std::move(task));
  }

 private:
  std::shared_ptr<SphinxRecognizerFactory::Shared> shared_;
  SpeechDiagnosticSink diagnostics_;
};

}  // namespace

SphinxRecognizerFactory::SphinxRecognizerFactory(SphinxModel model, std::string threadName,
                                                 SphinxFeeding feeding)
    : shared_(std::make_shared<Shared>()) {
  std::weak_ptr<Shared> weak = shared_;
  auto log = [weak](const std::string& line) {
    if (auto shared = weak.lock()) shared->log(line);
  };
  auto notAdded = [weak](const std::string& word) {
    // The decoder tries each word once, so this is logged once.
    if (auto shared = weak.lock()) {
      shared->log("sphinx cannot add \"" + word + "\": no pronunciation from the dictionary");
    }
  };
  shared_->modelIncomplete = model.missingFile().has_value();
  shared_->channel = std::make_unique<SphinxChannel>(
      SphinxChannel::Options{std::move(model), std::move(threadName), log, notAdded, feeding});
}

SphinxRecognizerFactory::~SphinxRecognizerFactory() {
  // Joins the decoding thread while the sinks it may call are still alive.
  shared_->channel.reset();
}

std::shared_ptr<SpeechRecognizer> SphinxRecognizerFactory::makeRecognizer(
    std::string_view localeID, SpeechDiagnosticSink diagnostics) {
  shared_->setSink(diagnostics);
  if (localeID != "en-US") return nullptr;
  // A model that is still loading serves the recognizer at once: its tasks wait on the
  // decoding thread until the load is over, so a Start made right after launch does not wait
  // for it on the caller's queue. A model that lacks a file fails at once, and a failed load
  // is known once it is over.
  if ((shared_->modelIncomplete || !shared_->channel->isLoading()) &&
      shared_->channel->waitUntilLoaded()) {
    return nullptr;
  }
  return std::make_shared<SphinxRecognizer>(shared_, std::move(diagnostics));
}

void SphinxRecognizerFactory::waitUntilLoaded() const {
  shared_->channel->waitUntilLoaded();
}

void SphinxRecognizerFactory::waitUntilIdle() const {
  shared_->channel->waitUntilIdle();
}

}  // namespace quillory
