#include "platform/speech/partial_steadier.h"

#include <vector>

#include "core/support/text.h"

namespace quillory {
namespace {

// Words of `text` up to the first word where it and `other` differ.
std::string commonWordPrefix(const std::string& text, const std::string& other) {
  const auto a = Text::words(text);
  const auto b = Text::words(other);
  std::vector<std::string> common;
  for (std::size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; ++i) {
    common.push_back(a[i]);
  }
  return Text::joined(common, " ");
}

// `text` is `start` followed by at least one more word.
bool extendsWords(const std::string& text, const std::string& start) {
  if (start.empty()) return !text.empty();
  return text.size() > start.size() && text.compare(0, start.size(), start) == 0 &&
         text[start.size()] == ' ';
}

}  // namespace

const std::string& PartialSteadier::read(const std::string& hypothesis) {
  sameReadings_ = hypothesis == last_ ? sameReadings_ + 1 : 1;
  const std::string agreed = commonWordPrefix(hypothesis, last_);
  last_ = hypothesis;
  if (extendsWords(agreed, shown_)) {
    shown_ = agreed;
  } else if (sameReadings_ >= stableReadings) {
    shown_ = hypothesis;
  }
  return shown_;
}

void PartialSteadier::reset() {
  shown_.clear();
  last_.clear();
  sameReadings_ = 0;
}

}  // namespace quillory
