#pragma once
// The MRZ camera's hold: the first frame that passes every check starts a
// one-second hold during which frames are ignored; the next passing frame
// after it is delivered, once. State is shared by the processing queue (frame
// passes) and the main queue (the hold's end, delivery, rescans), so it is
// atomic; a generation count makes passes and timers of an earlier round
// (before a delivery or a rescan) harmless.
//
//   Searching  --pass-->  Holding  --1 s-->  Confirming  --pass-->  Delivered
//   (detecting)           (ignoring)         (detecting)            (ignoring)

#include <atomic>
#include <cstdint>
#include <optional>

namespace ardenlume {

class MrzDetectionHold {
 public:
  enum class Action { none, startHold, deliver };
  static constexpr double kHoldSeconds = 1.0;

  // Processing queue, at the start of a frame: the round the frame's pass
  // belongs to, or nothing when frames are being ignored.
  [[nodiscard]] std::optional<std::uint64_t> beginPass() const;
  // Processing queue, after a completed recognition pass of round `round`:
  // `startHold` (the caller ends it with holdElapsed after kHoldSeconds),
  // `deliver` (the caller delivers on the main queue through tryDeliver) or
  // nothing for a pass of an earlier round.
  [[nodiscard]] Action completePass(std::uint64_t round);
  // Main queue, when the hold of `round` is over: frames count again.
  void holdElapsed(std::uint64_t round);
  // Main queue: true when the delivery of `round` may go ahead (state goes to
  // Delivered); false for a second delivery or one of an earlier round.
  [[nodiscard]] bool tryDeliver(std::uint64_t round);
  // Main queue, on every start of scanning: back to Searching, new round.
  void reset();

  [[nodiscard]] bool isDetecting() const { return detecting_.load(); }
  [[nodiscard]] bool timerStarted() const { return timerStart_.load(); }

 private:
  std::atomic<bool> detecting_{true};
  std::atomic<bool> timerStart_{false};
  std::atomic<std::uint64_t> round_{0};
};

}  // namespace ardenlume
