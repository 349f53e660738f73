#include "core/caption/hypothesis_commit.h"

#include <algorithm>
#include <map>

#include "core/caption/fragment_merge.h"
#include "core/caption/word_edits.h"
#include "core/support/text.h"

namespace quillory::HypothesisCommit {

namespace {

// Below this many tokens on both sides, any restatement within `maxGap` counts.
constexpr std::size_t shortTokenCount = 4;
constexpr std::size_t maxExtraTokens = 3;

// A token with its characters split once, each as one number, since the word tests compare
// the same tokens many times over.
struct Token {
  std::string_view text;
  std::u32string characters;
};

// Numbers the characters of the tokens of one comparison: a character of one code point is that
// code point, a longer one (a letter with its accents) a number above them all.
class CharacterNumbers {
 public:
  Token prepared(std::string_view text) {
    Token token{text, {}};
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return (c & 0x80) == 0 && c != '\r'; })) {
      // CR LF is the only ASCII character of more than one byte.
      token.characters.assign(text.begin(), text.end());
      return token;
    }
    for (const std::string& character : Text::characters(text)) {
      const std::u32string points = Text::codePoints(character);
      if (points.size() == 1) {
        token.characters.push_back(points.front());
        continue;
      }
      const auto [at, added] = clusters_.try_emplace(character, nextNumber_);
      if (added) ++nextNumber_;
      token.characters.push_back(at->second);
    }
    return token;
  }

  std::vector<Token> prepared(const std::vector<std::string>& tokens) {
    std::vector<Token> out;
    out.reserve(tokens.size());
    for (const std::string& token : tokens) out.push_back(prepared(token));
    return out;
  }

 private:
  std::map<std::string, char32_t> clusters_;
  char32_t nextNumber_ = 0x110000;
};

template <class Characters>
size_t levenshtein(const Characters& a, const Characters& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

bool startsWith(const Token& text, const Token& prefix) {
  return text.text.starts_with(prefix.text) && text.characters.starts_with(prefix.characters);
}

bool matches(const Token& a, const Token& b) {
  if (a.text == b.text) return true;
  const size_t la = a.characters.size();
  const size_t lb = b.characters.size();
  const size_t longer = std::max(la, lb);
  const size_t shorter = std::min(la, lb);
  // Both tests below need lengths at most 3 apart (a distance is at least the difference).
  if (longer - shorter > 3) return false;
  if (longer >= 4 && longer - shorter <= 2) {
    const size_t d = levenshtein(a.characters, b.characters);
    if (d <= 2 && longer >= 3 * d) return true;  // colour / color
  }
  // talk / talking: a distance of 3, but one is the start of the other.
  return shorter >= 3 && (startsWith(a, b) || startsWith(b, a));
}

bool fuzzyPrefixMatch(const std::vector<Token>& p, const std::vector<Token>& q) {
  const size_t a = p.size();
  if (a == 0) return true;
  const size_t tolerance = a < 3 ? 1 : a / 3;
  const size_t m = std::min(a + tolerance, q.size());
  if (m == 0) return false;
  // Some cell of the last row of the table (all of p against the first 0 to m tokens of q) is
  // within the tolerance.
  return WordEdits::cheapest(a, 0, m, tolerance,
                             [&](size_t i, size_t j) { return matches(p[i], q[j]); })
      .has_value();
}

std::size_t fuzzyCommonLength(const std::vector<Token>& p, const std::vector<Token>& q) {
  std::vector<size_t> row(q.size() + 1, 0);
  for (size_t i = 1; i <= p.size(); ++i) {
    std::vector<size_t> next(q.size() + 1, 0);
    for (size_t j = 1; j <= q.size(); ++j) {
      next[j] = matches(p[i - 1], q[j - 1]) ? row[j - 1] + 1 : std::max(row[j], next[j - 1]);
    }
    row = std::move(next);
  }
  return row[q.size()];
}

}  // namespace

std::vector<std::string> restatementTokens(std::string_view text) {
  std::vector<std::string> out;
  for (const std::string& word : Text::words(text)) {
    std::u32string kept;
    for (char32_t c : Text::codePoints(Text::lowercased(word))) {
      if (Text::isLetter(c) || Text::isMark(c) || Text::isNumber(c)) kept.push_back(c);
    }
    if (!kept.empty()) out.push_back(Text::utf8(kept));
  }
  return out;
}

std::size_t characterDistance(std::string_view a, std::string_view b) {
  return levenshtein(Text::characters(a), Text::characters(b));
}

bool wordsMatch(std::string_view a, std::string_view b) {
  CharacterNumbers numbers;
  return matches(numbers.prepared(a), numbers.prepared(b));
}

bool fuzzyPrefixMatch(const std::vector<std::string>& p, const std::vector<std::string>& q) {
  CharacterNumbers numbers;
  return fuzzyPrefixMatch(numbers.prepared(p), numbers.prepared(q));
}

std::size_t fuzzyCommonLength(const std::vector<std::string>& p,
                              const std::vector<std::string>& q) {
  CharacterNumbers numbers;
  return fuzzyCommonLength(numbers.prepared(p), numbers.prepared(q));
}

bool isRestatement(std::string_view oldText, std::string_view newText, double gap) {
  const std::vector<std::string> pTexts = restatementTokens(oldText);
  const std::vector<std::string> qTexts = restatementTokens(newText);
  if (pTexts.empty() || qTexts.empty()) return true;
  CharacterNumbers numbers;
  const std::vector<Token> p = numbers.prepared(pTexts);
  const std::vector<Token> q = numbers.prepared(qTexts);
  if (fuzzyPrefixMatch(p, q)) return true;
  if (gap > maxGap) return false;
  if (p.size() < shortTokenCount && q.size() < shortTokenCount) return true;
  if (std::max(p.size(), q.size()) > maxWords) return false;
  if (q.size() > p.size() + maxExtraTokens) return false;
  // At least half the old tokens reappear in order.
  return 2 * fuzzyCommonLength(p, q) >= p.size();
}

bool continues(std::string_view oldText, std::string_view newText, double gap) {
  const std::string o = Text::trimmed(oldText);
  const std::string n = Text::trimmed(newText);
  if (o.empty() || n.empty()) return true;
  if (Text::startsWith(Text::lowercased(n), Text::lowercased(o))) return true;
  if (isRestatement(o, n, gap)) return true;
  const std::string remainder = FragmentMerge::unshownRemainder(o, n);
  if (!remainder.empty()) return Text::characterCount(remainder) < Text::characterCount(n);
  return Text::characterCount(n) >= Text::characterCount(o);
}

}  // namespace quillory::HypothesisCommit
