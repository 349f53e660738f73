#include "core/control/me_tap_gate.h"

namespace quillory::MeTapGate {

Decision decide(double held, float peak) {
  // Comparisons with a value that is not a number are false, as wanted.
  const int shortTap = held < minimumHold ? 1 : 0;
  const int silent = peak < silenceLevel ? 1 : 0;
  return static_cast<Decision>(shortTap + 2 * silent);
}

std::optional<std::string_view> message(Decision decision) {
  switch (decision) {
    case Decision::keep: return std::nullopt;
    case Decision::shortTap: return "Me result dropped: short tap";
    case Decision::silent: return "Me result dropped: silent";
    case Decision::shortTapAndSilent: return "Me result dropped: short tap / silent";
  }
  return std::nullopt;
}

}  // namespace quillory::MeTapGate
