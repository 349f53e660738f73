#pragma once

#include <QImage>
#include <string>

#include "core/support/uuid.h"

namespace quillory {

// One attached screenshot. `data` (the prepared bytes, not the source file) is what the
// archive and the upload carry.
struct ReportShot {
  Uuid id;
  QImage preview;
  std::string data;
  std::string filename;  // "screenshot-N.png" or "screenshot-N.jpg"
};

}  // namespace quillory
