#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillory {

// A model that cannot be loaded; what() names the missing file or the failing step.
class SpeechModelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where a PocketSphinx model lives: the acoustic model folder, the language model (or a JSGF
// grammar in its place) and the pronunciation dictionary.
struct SphinxModel {
  std::string acousticModel;
  std::string languageModel;
  std::string grammar;  // a JSGF file used instead of the language model when set
  std::string dictionary;

  bool operator==(const SphinxModel&) const = default;

  // The US English model installed with the system packages.
  static SphinxModel standard();
  // The same layout under another folder (tests point it at copies).
  static SphinxModel inFolder(const std::string& folder);

  // Every file the decoder reads, in the order it reads them.
  std::vector<std::string> requiredFiles() const;
  // The first required file that is not there.
  std::optional<std::string> missingFile() const;
};

}  // namespace quillory
