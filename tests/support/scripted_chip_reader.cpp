/*
 * Records each chip read in shared state and leaves it waiting until the test answers it. Answers
 * are posted to the dispatcher, so the completion never runs inside succeed or fail. A read is
 * finished by whichever comes first, an answer or a cancel, and the handle and the posted task
 * hold the state weakly.
 */
#include "support/scripted_chip_reader.hpp"

#include <gtest/gtest.h>

namespace ardenlume::testing {
namespace {

}  // namespace

class ScriptedChipReader::Handle final : public platform::ChipReadHandle {
 public:
  Handle(std::weak_ptr<State> state, std::size_t index) : state_(std::move(state)), index_(index) {}
  ~Handle() override { cancel(); }
  void cancel() override {
    auto state = state_.lock();
    // Dropping the reference makes a second cancel, such as the destructor's, do nothing.
    state_.reset();
    if (!state) return;
    auto& read = state->reads[index_];
    if (!read.answered) read.cancelled = true;
    // Cleared even when the read is already answered, so an answer still waiting in the dispatcher
    // is not delivered.
    read.completion = nullptr;
  }

 private:
  std::weak_ptr<State> state_;
  std::size_t index_;
};

std::unique_ptr<platform::ChipReadHandle> ScriptedChipReader::read(platform::ChipReadOptions options,
                                                                   platform::ChipReadCompletion completion) {
  state_->reads.push_back(Read{std::move(options), std::move(completion), false, false});
  return std::make_unique<Handle>(state_, state_->reads.size() - 1);
}

// Picks the oldest read still waiting. With none, it records a test failure and returns a blank
// read, so the caller still has a valid reference.
ScriptedChipReader::Read& ScriptedChipReader::next() {
  for (auto& read : state_->reads) {
    if (!read.answered && !read.cancelled) return read;
  }
  ADD_FAILURE() << "no chip read is waiting";
  static Read dummy;
  dummy = Read{};
  return dummy;
}

bool ScriptedChipReader::hasPending() const {
  for (const auto& read : state_->reads) {
    if (!read.answered && !read.cancelled) return true;
  }
  return false;
}

void ScriptedChipReader::succeed(Read& read, std::shared_ptr<NFCPassportModel> model) {
  answer(read, {std::move(model), nullptr});
}

void ScriptedChipReader::fail(Read& read, ChipReaderError error) {
  answer(read, {nullptr, std::make_shared<const ChipReaderError>(std::move(error))});
}

void ScriptedChipReader::answer(Read& read, platform::ChipReadOutcome outcome) {
  if (read.answered || read.cancelled) return;
  read.answered = true;
  // The handle may be released before the posted answer runs: look the
  // completion up again then.
  state_->dispatcher->post([state = std::weak_ptr<State>(state_), target = &read, outcome = std::move(outcome)] {
    auto alive = state.lock();
    if (!alive || !target->completion) return;
    // Moved out before the call, so the completion runs at most once.
    auto completion = std::move(target->completion);
    target->completion = nullptr;
    completion(outcome);
  });
}

}  // namespace ardenlume::testing
