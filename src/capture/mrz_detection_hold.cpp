/*
 * Tracks a two-step confirmation with two atomic flags for the state and a round number that turns
 * away results begun before a delivery or a reset.
 */
#include "capture/mrz_detection_hold.hpp"

namespace ardenlume {

std::optional<std::uint64_t> MrzDetectionHold::beginPass() const {
  if (!detecting_.load()) return std::nullopt;
  return round_.load();
}

MrzDetectionHold::Action MrzDetectionHold::completePass(std::uint64_t round) {
  if (round != round_.load()) return Action::none;
  // A pass that began before the hold and ends during it also gets `deliver`; tryDeliver refuses
  // it while detecting_ is still false.
  if (timerStart_.load()) return Action::deliver;
  timerStart_.store(true);
  detecting_.store(false);
  return Action::startHold;
}

void MrzDetectionHold::holdElapsed(std::uint64_t round) {
  if (round == round_.load()) detecting_.store(true);
}

bool MrzDetectionHold::tryDeliver(std::uint64_t round) {
  if (round != round_.load() || !detecting_.load()) return false;
  timerStart_.store(false);
  detecting_.store(false);
  round_.fetch_add(1);
  return true;
}

void MrzDetectionHold::reset() {
  round_.fetch_add(1);
  timerStart_.store(false);
  detecting_.store(true);
}

}  // namespace ardenlume
