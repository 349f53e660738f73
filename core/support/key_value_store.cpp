/*
 * Narrows a stored setting to the type a caller asks for, and keeps settings in memory behind a
 * mutex.
 */
#include "core/support/key_value_store.h"

namespace quillory {

std::optional<std::string> KeyValueStore::string(std::string_view key) const {
  auto stored = value(key);
  if (!stored) return std::nullopt;
  if (auto* text = std::get_if<std::string>(&*stored)) return *text;
  return std::nullopt;
}

std::optional<bool> KeyValueStore::boolean(std::string_view key) const {
  auto stored = value(key);
  if (!stored) return std::nullopt;
  if (auto* flag = std::get_if<bool>(&*stored)) return *flag;
  return std::nullopt;
}

std::optional<double> KeyValueStore::number(std::string_view key) const {
  auto stored = value(key);
  if (!stored) return std::nullopt;
  if (auto* d = std::get_if<double>(&*stored)) return *d;
  // A whole number is widened, so an int64 3 reads as 3.0; beyond 2^53 the double may be rounded.
  if (auto* i = std::get_if<int64_t>(&*stored)) return static_cast<double>(*i);
  return std::nullopt;
}

std::optional<std::vector<std::string>> KeyValueStore::stringList(std::string_view key) const {
  auto stored = value(key);
  if (!stored) return std::nullopt;
  if (auto* list = std::get_if<std::vector<std::string>>(&*stored)) return *list;
  return std::nullopt;
}

std::optional<StoredValue> MemoryKeyValueStore::value(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  // The copy is made before the lock is released, so a later write can't change what the caller
  // holds.
  return it->second;
}

void MemoryKeyValueStore::setValue(std::string_view key, StoredValue value) {
  std::lock_guard lock(mutex_);
  // The map needs a key of its own, since the view may not outlive the call; an existing value is
  // replaced.
  values_.insert_or_assign(std::string(key), std::move(value));
}

void MemoryKeyValueStore::removeValue(std::string_view key) {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
}

}  // namespace quillory
