/*
 * Chooses the control's texts: a prompt and "Cancel" while recording, otherwise the key's own
 * label and "Record key…".
 */
#include "ui/push_to_talk/push_to_talk_key_control_text.h"

namespace quillory::PushToTalkKeyControlText {

Shown shown(const PushToTalkKey& key, bool recording) {
  if (recording) return Shown{"Press a key\u2026", "Press a key", "Cancel"};
  const std::string label = key.displayLabel();
  return Shown{label, label, "Record key\u2026"};
}

}  // namespace quillory::PushToTalkKeyControlText
