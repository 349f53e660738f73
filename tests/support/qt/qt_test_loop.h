#pragma once

#include <functional>

namespace quillory {

// The QCoreApplication of tests that need no windows, made on first use and kept for the run.
void ensureCoreApplication();
// Runs the event loop until `done` holds, at most `milliseconds` of real time.
bool runUntil(const std::function<bool()>& done, int milliseconds = 5000);

}  // namespace quillory
