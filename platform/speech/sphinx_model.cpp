/*
 * Builds the paths of a PocketSphinx model without touching the disk, lists the files it must have
 * and reports the first absent one in list order.
 */
#include "platform/speech/sphinx_model.h"

#include <filesystem>

#ifndef QUILLORY_SPHINX_MODEL_DIR
#define QUILLORY_SPHINX_MODEL_DIR "/usr/share/pocketsphinx/model/en-us"
#endif

namespace quillory {

SphinxModel SphinxModel::standard() {
  return inFolder(QUILLORY_SPHINX_MODEL_DIR);
}

SphinxModel SphinxModel::inFolder(const std::string& folder) {
  // The empty grammar makes requiredFiles() pick the language model, so folder "/m" needs
  // "/m/en-us.lm.bin".
  return SphinxModel{folder + "/en-us", folder + "/en-us.lm.bin", "",
                     folder + "/cmudict-en-us.dict"};
}

std::vector<std::string> SphinxModel::requiredFiles() const {
  std::vector<std::string> files;
  // PocketSphinx reads these from the acoustic model folder; a semi-continuous model keeps
  // its mixture weights in sendump instead of mixture_weights.
  for (const char* name :
       {"mdef", "feat.params", "means", "variances", "transition_matrices", "noisedict"}) {
    files.push_back(acousticModel + "/" + name);
  }
  // The error_code overload does not throw, so when the path cannot be examined, sendump is the
  // file asked for.
  std::error_code error;
  if (std::filesystem::exists(acousticModel + "/mixture_weights", error)) {
    files.push_back(acousticModel + "/mixture_weights");
  } else {
    files.push_back(acousticModel + "/sendump");
  }
  files.push_back(grammar.empty() ? languageModel : grammar);
  files.push_back(dictionary);
  return files;
}

std::optional<std::string> SphinxModel::missingFile() const {
  for (const auto& file : requiredFiles()) {
    std::error_code error;
    // A folder in a file's place counts as missing, as does a path that cannot be examined.
    if (!std::filesystem::is_regular_file(file, error)) return file;
  }
  return std::nullopt;
}

}  // namespace quillory
