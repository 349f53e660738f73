/*
 * Reads and writes the caption colours as hex texts, each under its own key, so a value that
 * cannot be read falls back alone and leaves the other colours as stored.
 */
#include "core/appearance/caption_color_store.h"

#include "core/support/key_value_store.h"

namespace quillory::CaptionColorStore {

namespace {

// An absent key and a text that fromHex rejects end the same way, in the fallback. Nothing is
// written back, so the stored text stays as it was.
CaptionColor load(const KeyValueStore& store, std::string_view key, const CaptionColor& fallback) {
  const auto text = store.string(key);
  if (!text) return fallback;
  return CaptionColor::fromHex(*text).value_or(fallback);
}

}  // namespace

SpeakerColors loadSpeakerColors(const KeyValueStore& store) {
  return {load(store, tavroKey, CaptionColor::defaultTavro()),
          load(store, userKey, CaptionColor::defaultUser())};
}

CaptionColor loadBackground(const KeyValueStore& store) {
  return load(store, backgroundKey, CaptionColor::defaultBackground());
}

void saveSpeakerColors(const CaptionColor& tavro, const CaptionColor& user, KeyValueStore& store) {
  store.setValue(tavroKey, tavro.hexString());
  store.setValue(userKey, user.hexString());
}

void save(const CaptionColor& tavro, const CaptionColor& user, const CaptionColor& background,
          KeyValueStore& store) {
  saveSpeakerColors(tavro, user, store);
  store.setValue(backgroundKey, background.hexString());
}

}  // namespace quillory::CaptionColorStore
