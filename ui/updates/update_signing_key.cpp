/*
 * Judges a key by its form alone; whether it matches any signature is not tested here.
 */
#include "ui/updates/update_signing_key.h"

#include "core/support/base64.h"
#include "core/support/text.h"

namespace quillory::UpdateSigningKey {

bool isUsable(std::string_view key) {
  const std::string trimmed = Text::trimmed(key);
  if (trimmed.empty() || trimmed == unsetPlaceholder) return false;
  const auto bytes = Base64::decode(trimmed);
  // A failed decode gives false before the size is read.
  return bytes && bytes->size() == 32;
}

}  // namespace quillory::UpdateSigningKey
