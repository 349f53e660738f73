#pragma once

namespace quillory {

class SessionOperations;
class SessionState;

// What the setup guide's window records of the guide, apart from its content.
namespace SetupGuide {

inline constexpr const char* title = "Set up captions";

// "Done": ends a key recording in progress (in whichever window it began), marks the guide
// finished for good and closed in this run. The caller then closes the window.
void finish(SessionState& state, SessionOperations& operations);

// The window went away, by "Done", its close button or otherwise: a guide left unfinished stays
// closed for the rest of this run only.
void windowGone(SessionState& state, const SessionOperations& operations);

}  // namespace SetupGuide

}  // namespace quillory
