/*
 * Decides rotation from task age and silence, testing the ceiling first so that it wins over a
 * pause.
 */
#include "core/control/task_rotation.h"

namespace quillory::TaskRotation {

std::optional<Kind> decide(bool hasPartial, double taskAge, double quietFor) {
  if (taskAge >= ceilingAge) return Kind::hardCeiling;
  if (taskAge >= quietAge && (!hasPartial || quietFor >= quietGap)) return Kind::quiet;
  return std::nullopt;
}

}  // namespace quillory::TaskRotation
