/*
 * Builds one transcript line from plain values. An empty time also marks the line as partial, so
 * callers pass no separate flag.
 */
#include "tests/ui/main_window/main_content_test_support.h"

namespace quillory {

DisplayLine sampleLine(Speaker stream, const std::string& speaker, const std::string& body,
                       const std::string& time, const std::string& colorHex) {
  DisplayLine line;
  line.time = time;
  line.isPartial = time.empty();
  line.stream = stream;
  line.speaker = speaker;
  line.body = body;
  line.stamp.colorHex = colorHex;
  return line;
}

}  // namespace quillory
