/*
 * An ask switches picture taking on, and the first once-a-second check that finds the last ask too
 * old switches it off.
 */
#include "capture/audio/picture_demand.h"

namespace quillory {

bool PictureDemand::ask(double now) {
  lastAsk_ = now;
  if (taking_) return false;
  taking_ = true;
  return true;
}

bool PictureDemand::keepTaking(double now) {
  if (!taking_) return false;
  if (!lastAsk_ || now - *lastAsk_ > keepTakingFor) taking_ = false;
  return taking_;
}

}  // namespace quillory
