#pragma once

#include <functional>

namespace quillory::testing {

// One QApplication for the whole test process (offscreen unless told otherwise), made on first
// use: network replies, timers and dialogs need it.
void ensureQtApplication();

// Runs the event loop until `done` says so or `seconds` of real time have passed; gives done().
bool runEventsUntil(const std::function<bool()>& done, double seconds = 10.0);

}  // namespace quillory::testing
