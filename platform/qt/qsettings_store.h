#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "core/support/key_value_store.h"

class QSettings;

namespace quillory {

// The user's settings in a QSettings file (~/.config/Quillory/Quillory.conf by default).
// The file's INI format keeps no value kinds (a flag, a number and a one-item list all read
// back as text), so every value is written as its kind and its text ("bool:true",
// "int:42", "double:13.5", "string:...", "list:[...]" in JSON) and read back as what was
// written. A value without a kind (edited by hand) reads as text. Every write reaches the
// file before it returns.
class QSettingsStore final : public KeyValueStore {
 public:
  // The application's own settings file.
  QSettingsStore();
  // A settings file of the given path (tests).
  explicit QSettingsStore(const std::string& path);
  ~QSettingsStore() override;

  std::optional<StoredValue> value(std::string_view key) const override;
  void setValue(std::string_view key, StoredValue value) override;
  void removeValue(std::string_view key) override;

  // The text a value is written as, and back.
  static std::string encode(const StoredValue& value);
  static StoredValue decode(const std::string& text);

 private:
  mutable std::mutex mutex_;
  std::unique_ptr<QSettings> settings_;
};

}  // namespace quillory
