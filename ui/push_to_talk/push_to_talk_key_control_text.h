#pragma once

#include <string>
#include <string_view>

#include "core/control/push_to_talk_key.h"

namespace quillory {

// What the push-to-talk key control shows, while it records a key and otherwise.
namespace PushToTalkKeyControlText {

inline constexpr std::string_view title = "Push-to-talk key";
inline constexpr std::string_view note =
    "Set this to match the Push-to-Talk key in your tavro app's preferences.";

struct Shown {
  std::string key;
  std::string keyAccessibleName;
  // The button's title, also its help text.
  std::string button;

  bool operator==(const Shown&) const = default;
};

Shown shown(const PushToTalkKey& key, bool recording);

}  // namespace PushToTalkKeyControlText

}  // namespace quillory
