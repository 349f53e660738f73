#pragma once

#include <string_view>

#include "core/appearance/caption_color.h"

namespace quillory {

class KeyValueStore;

// The three caption colours the user picks, kept as hex texts in the settings.
namespace CaptionColorStore {

inline constexpr std::string_view tavroKey = "tavroCaptionColor";
inline constexpr std::string_view userKey = "userCaptionColor";
inline constexpr std::string_view backgroundKey = "captionBackgroundColor";

struct SpeakerColors {
  CaptionColor tavro;
  CaptionColor user;
  bool operator==(const SpeakerColors&) const = default;
};

// A missing or unreadable value gives that key's default.
SpeakerColors loadSpeakerColors(const KeyValueStore& store);
CaptionColor loadBackground(const KeyValueStore& store);
void saveSpeakerColors(const CaptionColor& tavro, const CaptionColor& user, KeyValueStore& store);
void save(const CaptionColor& tavro, const CaptionColor& user, const CaptionColor& background,
          KeyValueStore& store);

}  // namespace CaptionColorStore

}  // namespace quillory
