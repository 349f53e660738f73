#include "core/control/voice_gate.h"

namespace quillory {
namespace {

// Also false for a level that is not a number.
bool speaking(float level) {
  return level >= VoiceGate::speechLevel;
}

}  // namespace

VoiceGate::Handoff VoiceGate::update(Date now, float tavroLevel, float meLevel) {
  const bool tavroOn = speaking(tavroLevel);
  const bool meOn = speaking(meLevel);

  if (!owner) {
    if (tavroOn || meOn) {
      owner = tavroOn ? Speaker::tavro : Speaker::me;
      silenceBegan.reset();
    }
    return Handoff{std::nullopt, owner, false};
  }

  const Speaker old = *owner;
  const bool ownerIsTavro = old == Speaker::tavro;
  const bool ownerOn = ownerIsTavro ? tavroOn : meOn;

  if (tavroOn && meOn) {
    owner = Speaker::tavro;
    silenceBegan.reset();
    return Handoff{old, Speaker::tavro, !ownerIsTavro};
  }
  if (ownerOn) {
    silenceBegan.reset();
    return Handoff{old, old, false};
  }

  // The owner is silent: its silence counts from the first update that finds it so, and that
  // update never hands off.
  if (!silenceBegan) silenceBegan = now;
  if (secondsBetween(*silenceBegan, now) < handoffSilence) return Handoff{old, old, false};

  silenceBegan.reset();
  if (tavroOn) {
    owner = Speaker::tavro;
  } else if (meOn) {
    owner = Speaker::me;
  } else {
    owner.reset();
  }
  return Handoff{old, owner, true};
}

void VoiceGate::reset() {
  *this = VoiceGate{};
}

}  // namespace quillory
