#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Speech for the recognizer tests and the benchmark: flite voices (which the US English model
// recognizes, unlike espeak's), 16 kHz mono WAV files, and the word error rate.
namespace quillory::testing {

// Runs a program with its arguments (no shell); true when it exited with status 0.
bool runProgram(const std::vector<std::string>& arguments);

// 16 kHz mono samples in -1...1 of a 16-bit PCM WAV file at 16 kHz; throws when it is not one.
std::vector<float> readWav16k(const std::filesystem::path& path);

// The text spoken by flite's 16 kHz voice, written to `file` and read back.
std::vector<float> fliteSpeech(const std::string& text, const std::filesystem::path& file);

std::vector<float> silence(double seconds);
void appendSamples(std::vector<float>& to, const std::vector<float>& more);

// Word-level edit distance over the reference's word count. Words are compared lower-cased
// with punctuation other than inner apostrophes removed.
double wordErrorRate(const std::string& reference, const std::string& hypothesis);
std::vector<std::string> normalizedWords(const std::string& text);

}  // namespace quillory::testing
