#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/speech/sphinx_model.h"

struct ps_decoder_s;

namespace quillory {

// One PocketSphinx decoder. Not thread-safe: its owner uses it from one thread at a time.
class SphinxDecoder {
 public:
  // Loads the model (about 0.6 s and 100 MB); throws SpeechModelError naming a missing file.
  explicit SphinxDecoder(const SphinxModel& model);
  ~SphinxDecoder();
  SphinxDecoder(const SphinxDecoder&) = delete;
  SphinxDecoder& operator=(const SphinxDecoder&) = delete;

  // The phones of a dictionary word (its first pronunciation), none when it is not there.
  std::optional<std::string> pronunciation(const std::string& word) const;
  // Adds a word; `update` makes the search take it (pass it with the last of several).
  bool addWord(const std::string& word, const std::string& phones, bool update);

  bool startUtterance();
  bool process(const int16_t* samples, std::size_t count);
  // Whether the last processed audio held speech, by the decoder's voice activity detector.
  bool inSpeech() const;
  // The best hypothesis so far (after endUtterance, the final one); empty without words.
  std::string hypothesis() const;
  bool endUtterance();
  bool inUtterance() const { return inUtterance_; }

 private:
  struct Deleter {
    void operator()(ps_decoder_s* decoder) const;
  };
  std::unique_ptr<ps_decoder_s, Deleter> decoder_;
  bool inUtterance_ = false;
};

}  // namespace quillory
