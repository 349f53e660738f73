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
// one task after another. Making a recognizer waits for that load instead of failing, since
// a failed make gives the user's recognizer up; it fails only when the model is unusable.
class SphinxRecognizerFactory : public SpeechRecognizerFactory {
 public:
  explicit SphinxRecognizerFactory(SphinxModel model = SphinxModel::standard(),
                                   std::string threadName = "quillory-sphinx",
                                   SphinxFeeding feeding = {});
  ~SphinxRecognizerFactory() override;

  std::shared_ptr<SpeechRecognizer> makeRecognizer(std::string_view localeID,
                                                   SpeechDiagnosticSink diagnostics) override;

  // Blocks until everything handed to the decoder so far has been decoded and delivered
  // (the benchmark advances its virtual clock only then).
  void waitUntilIdle() const;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace quillory
