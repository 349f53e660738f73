#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillory {

// One stored setting.
using StoredValue = std::variant<bool, int64_t, double, std::string, std::vector<std::string>>;

// The user's settings, one value per key. The core's stores read and write through this, so
// they stay free of any settings framework and tests use the in-memory store.
class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;

  virtual std::optional<StoredValue> value(std::string_view key) const = 0;
  virtual void setValue(std::string_view key, StoredValue value) = 0;
  virtual void removeValue(std::string_view key) = 0;

  // Typed reads: none when the key is missing or holds another kind of value.
  std::optional<std::string> string(std::string_view key) const;
  std::optional<bool> boolean(std::string_view key) const;
  std::optional<double> number(std::string_view key) const;  // int64 or double
  std::optional<std::vector<std::string>> stringList(std::string_view key) const;
};

class MemoryKeyValueStore final : public KeyValueStore {
 public:
  std::optional<StoredValue> value(std::string_view key) const override;
  void setValue(std::string_view key, StoredValue value) override;
  void removeValue(std::string_view key) override;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, StoredValue, std::less<>> values_;
};

}  // namespace quillory
