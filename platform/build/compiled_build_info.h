#pragma once

#include "session/build_info.h"

namespace quillory {

// The values this binary was built with.
BuildInfo compiledBuildInfo();

}  // namespace quillory
