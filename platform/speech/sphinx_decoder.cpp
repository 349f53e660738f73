#include "platform/speech/sphinx_decoder.h"

#include <pocketsphinx.h>
#include <sphinxbase/ckd_alloc.h>
#include <sphinxbase/err.h>

#include <mutex>

namespace quillory {
namespace {

// The library logs to stderr by default and keeps its log stream in a global; it is silenced
// once, and one model loads at a time so that no two loads touch its globals together.
std::mutex& loadMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

void SphinxDecoder::Deleter::operator()(ps_decoder_s* decoder) const {
  ps_free(decoder);
}

SphinxDecoder::SphinxDecoder(const SphinxModel& model) {
  if (auto missing = model.missingFile()) {
    throw SpeechModelError("speech model file missing: " + *missing);
  }
  std::lock_guard lock(loadMutex());
  static std::once_flag quiet;
  std::call_once(quiet, [] { err_set_logfp(nullptr); });
  const bool grammar = !model.grammar.empty();
  // The voice detector ends speech after 0.2 s of silence (the library's default is 0.5 s), so
  // a segment's final pass, which corrects the words the first pass got wrong, shows them
  // sooner.
  cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", model.acousticModel.c_str(),
                                 grammar ? "-jsgf" : "-lm",
                                 grammar ? model.grammar.c_str() : model.languageModel.c_str(),
                                 "-dict", model.dictionary.c_str(), "-vad_postspeech", "20",
                                 nullptr);
  if (config == nullptr) throw SpeechModelError("speech model configuration was refused");
  ps_decoder_t* decoder = ps_init(config);
  // The decoder holds its own reference to the configuration.
  cmd_ln_free_r(config);
  if (decoder == nullptr) {
    throw SpeechModelError("speech model could not be loaded from " + model.acousticModel);
  }
  decoder_.reset(decoder);
}

SphinxDecoder::~SphinxDecoder() {
  if (inUtterance_) ps_end_utt(decoder_.get());
}

std::optional<std::string> SphinxDecoder::pronunciation(const std::string& word) const {
  char* phones = ps_lookup_word(decoder_.get(), word.c_str());
  if (phones == nullptr) return std::nullopt;
  std::string result(phones);
  ckd_free(phones);
  return result;
}

bool SphinxDecoder::addWord(const std::string& word, const std::string& phones, bool update) {
  return ps_add_word(decoder_.get(), word.c_str(), phones.c_str(), update ? TRUE : FALSE) >= 0;
}

bool SphinxDecoder::startUtterance() {
  if (ps_start_utt(decoder_.get()) < 0) return false;
  inUtterance_ = true;
  return true;
}

bool SphinxDecoder::process(const int16_t* samples, std::size_t count) {
  return ps_process_raw(decoder_.get(), samples, count, FALSE, FALSE) >= 0;
}

bool SphinxDecoder::inSpeech() const {
  return ps_get_in_speech(decoder_.get()) != 0;
}

std::string SphinxDecoder::hypothesis() const {
  int32 score = 0;
  const char* text = ps_get_hyp(decoder_.get(), &score);
  return text == nullptr ? std::string() : std::string(text);
}

bool SphinxDecoder::endUtterance() {
  inUtterance_ = false;
  return ps_end_utt(decoder_.get()) >= 0;
}

}  // namespace quillory
