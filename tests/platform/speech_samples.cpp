/*
 * Makes and reads test speech and scores recognized text against what was said. fliteSpeech runs
 * flite through runProgram and loads the file it wrote with readWav16k, which accepts just one
 * sample format, so samples can go to a recognizer without conversion. wordErrorRate splits both
 * texts with normalizedWords before comparing them, so case and most punctuation do not count as
 * errors. The audio functions throw on failure, while runProgram reports it as false.
 */
#include "tests/platform/speech_samples.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace quillory::testing {

bool runProgram(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  // The pointers refer into the caller's strings, which outlive the call. execvp takes non-const
  // pointers, hence the cast, and needs the closing null.
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    execvp(argv[0], argv.data());
    // Reached only when execvp fails. _exit ends the child without running the parent's exit
    // handlers or flushing its copied stdio buffers, and the non-zero status makes the parent
    // return false.
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

// Each byte goes through unsigned char first: where char is signed, 0x80 would otherwise widen to
// 0xFFFFFF80 and spoil the upper bytes. The bytes 80 3E 00 00 give 0x3E80, which is 16000.
uint32_t le32(const char* p) {
  return static_cast<uint32_t>(static_cast<unsigned char>(p[0])) |
         static_cast<uint32_t>(static_cast<unsigned char>(p[1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(p[2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(p[3])) << 24;
}
uint16_t le16(const char* p) {
  return static_cast<uint16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1])
                                                                      << 8);
}

}  // namespace

std::vector<float> readWav16k(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
    throw std::runtime_error("not a WAV file: " + path.string());
  }
  bool formatOk = false;
  // Walks the chunks that follow the 12-byte RIFF header, each an 8-byte id and size and then its
  // body. Unknown chunks are skipped, and the format chunk has to come before the data chunk.
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const uint32_t size = le32(bytes.data() + at + 4);
    const std::size_t body = at + 8;
    // The length check keeps the reads below inside the file; a format chunk cut short leaves
    // formatOk false.
    if (id == "fmt " && body + 16 <= bytes.size()) {
      const uint16_t format = le16(bytes.data() + body);
      const uint16_t channels = le16(bytes.data() + body + 2);
      const uint32_t rate = le32(bytes.data() + body + 4);
      const uint16_t bits = le16(bytes.data() + body + 14);
      formatOk = format == 1 && channels == 1 && rate == 16000 && bits == 16;
    } else if (id == "data") {
      if (!formatOk) throw std::runtime_error("not 16 kHz mono 16-bit PCM: " + path.string());
      // The stated size is capped at what the file holds, so a cut-off file gives the samples it
      // has. An odd last byte is dropped: 7 bytes make 3 samples.
      const std::size_t count = std::min<std::size_t>(size, bytes.size() - body) / 2;
      std::vector<float> samples(count);
      for (std::size_t i = 0; i < count; ++i) {
        // The cast to int16_t restores the sign. Dividing by 32768 maps -32768 to exactly -1,
        // while 32767 stays just below 1.
        samples[i] = static_cast<int16_t>(le16(bytes.data() + body + 2 * i)) / 32768.0f;
      }
      return samples;
    }
    // Chunks start at even offsets, so a body of 5 bytes is followed by one byte of padding and
    // the walk moves on by 6.
    at = body + size + (size & 1);
  }
  throw std::runtime_error("no audio in " + path.string());
}

std::vector<float> fliteSpeech(const std::string& text, const std::filesystem::path& file) {
  // The text travels as one argument, so quotes and spaces in it need no escaping.
  if (!runProgram({"flite", "-voice", "kal16", "-t", text, "-o", file.string()})) {
    throw std::runtime_error("flite failed for: " + text);
  }
  return readWav16k(file);
}

std::vector<float> silence(double seconds) {
  return std::vector<float>(static_cast<std::size_t>(seconds * 16000), 0.0f);
}

void appendSamples(std::vector<float>& to, const std::vector<float>& more) {
  // The two vectors must be different objects: insert does not allow a range taken from the vector
  // it grows.
  to.insert(to.end(), more.begin(), more.end());
}

std::vector<std::string> normalizedWords(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    std::string clean;
    for (std::size_t i = 0; i < word.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(word[i]);
      // The apostrophe in "don't" stays, while the leading one in "'tis" goes.
      const bool innerApostrophe = c == '\'' && i > 0 && i + 1 < word.size();
      // Bytes from 0x80 up are parts of UTF-8 characters and are kept, so accented words are not
      // torn apart.
      if (std::isalnum(c) || innerApostrophe || c >= 0x80) {
        clean.push_back(static_cast<char>(std::tolower(c)));
      }
    }
    // A token of punctuation alone, such as a dash between spaces, does not count as a word.
    if (!clean.empty()) words.push_back(clean);
  }
  return words;
}

double wordErrorRate(const std::string& reference, const std::string& hypothesis) {
  const auto ref = normalizedWords(reference);
  const auto hyp = normalizedWords(hypothesis);
  // Two rows of the edit distance table are enough. row[j] is the cost of turning the reference
  // words handled so far into the first j words of the hypothesis; with none handled that is j
  // insertions.
  std::vector<std::size_t> row(hyp.size() + 1), next(hyp.size() + 1);
  for (std::size_t j = 0; j <= hyp.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= ref.size(); ++i) {
    next[0] = i;
    for (std::size_t j = 1; j <= hyp.size(); ++j) {
      const std::size_t substitution = row[j - 1] + (ref[i - 1] == hyp[j - 1] ? 0 : 1);
      // The cheapest of replacing or matching a word, dropping a reference word and inserting a
      // hypothesis word.
      next[j] = std::min({substitution, row[j] + 1, next[j - 1] + 1});
    }
    std::swap(row, next);
  }
  // An empty reference would divide by zero, so it scores 0 for an empty hypothesis and 1 for any
  // other.
  if (ref.empty()) return hyp.empty() ? 0.0 : 1.0;
  // After the last swap the finished row is in row. "good morning" heard as "good mourning all"
  // costs one replacement and one insertion, 2 / 2 = 1.0; further insertions push the rate above
  // 1.
  return static_cast<double>(row[hyp.size()]) / static_cast<double>(ref.size());
}

}  // namespace quillory::testing
