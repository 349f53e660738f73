#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "capture/speech/speech_recognizer.h"
#include "platform/speech/sphinx_channel.h"
#include "platform/speech/sphinx_model.h"

namespace quillory {

// The PocketSphinx backend of one transcriber. Its decoder starts loading in the background
// as soon as the factory exists (at start-up) and serves every recognizer the factory makes,
// one task after another. Making a recognizer never waits for that load: a task begun while
// the model loads hears its audio once the load is over. It fails only when the model is
// unusable (a missing file, or a load that has failed); a load that fails after a make fails
// the task instead.
class SphinxRecognizerFactory : public SpeechRecognizerFactory {
 public:
  explicit SphinxRecognizerFactory(SphinxModel model = SphinxModel::standard(),
                                   std::string threadName = "quillory-sphinx",
                                   SphinxFeeding feeding = {});
  ~SphinxRecognizerFactory() override;

  std::shared_ptr<SpeechRecognizer> makeRecognizer(std::string_view localeID,
                                                   SpeechDiagnosticSink diagnostics) override;

  // Blocks until the model's load is over (tests whose sinks must not hear it later).
  void waitUntilLoaded() const;

  // Blocks until everything handed to the decoder so far has been decoded and delivered
  // (the benchmark advances its virtual clock only then).
  void waitUntilIdle() const;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace quillory
