#pragma once

#include <optional>

#include "core/caption/speaker.h"

namespace quillory {

enum class SharedRecognizerAction { releaseTavro, releaseMe, startTavro, startMe, idle, none };

// The recognizer action that releases or starts the shared recognizer for an owner; no owner
// means nobody (`meTyped` counts as `me`).
namespace SharedRecognizerStep {

SharedRecognizerAction release(std::optional<Speaker> owner);
SharedRecognizerAction start(std::optional<Speaker> owner);

}  // namespace SharedRecognizerStep

}  // namespace quillory
