#pragma once

#include <string_view>

#include "core/control/push_to_talk_key.h"

namespace quillory {

class KeyValueStore;

// The push-to-talk key in the user's settings.
namespace PushToTalkKeyStore {

inline constexpr std::string_view key = "pushToTalkKey";

// The saved key; the default key when nothing valid is saved.
PushToTalkKey load(const KeyValueStore& store);
void save(const PushToTalkKey& pushToTalkKey, KeyValueStore& store);

}  // namespace PushToTalkKeyStore

}  // namespace quillory
