/*
 * Passes the key through storageText and fromStorageText under one setting name; load writes
 * nothing back, so text it rejects is left in place.
 */
#include "core/control/push_to_talk_key_store.h"

#include "core/support/key_value_store.h"

namespace quillory::PushToTalkKeyStore {

PushToTalkKey load(const KeyValueStore& store) {
  if (std::optional<std::string> text = store.string(key)) {
    if (auto parsed = PushToTalkKey::fromStorageText(*text)) return *parsed;
  }
  return PushToTalkKey::defaultKey();
}

void save(const PushToTalkKey& pushToTalkKey, KeyValueStore& store) {
  store.setValue(key, pushToTalkKey.storageText());
}

}  // namespace quillory::PushToTalkKeyStore
