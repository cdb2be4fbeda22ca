// A chip read through pcscd and the vpcd driver: the kit's whole read of the
// virtual chip (wait for the card, BAC, secure messaging, active
// authentication), then its exchanges alone against the same commands sent
// plainly to a chip that asks for no access control. The last two differ by
// what access control and secure messaging cost on the line.

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "ardenlume/platform/main_run_loop.hpp"
#include "devkit/virtual_chip.hpp"
#include "devkit/vpcd_card.hpp"
#include "passport/chip_reader_error.hpp"
#include "passport/nfc_passport_model.hpp"
#include "platform/icao/icao_chip_reader.hpp"
#include "platform/icao/passport_reader.hpp"
#include "platform/icao/pcsc_card_channel.hpp"
#include "support/log_capture.hpp"
#include "support/pcscd_service.hpp"

namespace ardenlume {
namespace {

using namespace std::chrono_literals;

struct ExchangeCount {
  std::size_t apdus = 0;
  std::size_t bytes = 0;
};

bool pcscdUp() {
  static testing::PcscdService service;
  static const bool up = service.ensureRunning();
  return up;
}

bool waitForCard(bool present) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (icao::PcscCardChannel::cardPresent(testing::kVirtualReader) == present) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

platform::ChipReadOptions readOptions() {
  platform::ChipReadOptions options;
  options.accessKey = devkit::fixtureAccessKey();
  return options;
}

// One read with the kit's reader; the model, or nothing after an error.
std::shared_ptr<NFCPassportModel> readOnce(icao::IcaoChipReader& reader, platform::MainRunLoop& loop) {
  platform::ChipReadOutcome outcome;
  bool done = false;
  auto handle = reader.read(readOptions(), [&](platform::ChipReadOutcome result) {
    outcome = std::move(result);
    done = true;
  });
  loop.runUntil([&] { return done; }, 60s);
  return outcome.model;
}

// What the chip was asked in one secured read, as plain commands, leaving out
// the access-control exchange (GET CHALLENGE, EXTERNAL AUTHENTICATE), which
// has no plain counterpart.
std::vector<Bytes> plainCommandsOfOneRead() {
  testing::LogCapture quiet(LogLevel::error);
  auto chip = devkit::makeVirtualChip();
  auto loop = std::make_shared<platform::MainRunLoop>();
  auto reader = std::make_shared<icao::IcaoChipReader>(
      loop, [chip] { return std::make_shared<devkit::VirtualChipChannel>(chip); });
  if (!readOnce(*reader, *loop)) return {};
  std::vector<Bytes> commands;
  for (const auto& command : chip->statistics().plainCommands) {
    if (command.size() >= 2 && (command[1] == 0x84 || command[1] == 0x82)) continue;
    commands.push_back(command);
  }
  return commands;
}

void BM_ChipReadThroughPcscdWithSecureMessaging(benchmark::State& state) {
  testing::LogCapture quiet(LogLevel::error);
  if (!pcscdUp()) return state.SkipWithError("pcscd with the vpcd reader did not come up");
  devkit::VpcdCard card(devkit::makeVirtualChip());
  if (!card.insert() || !waitForCard(true)) return state.SkipWithError("the virtual card did not reach pcscd");
  auto loop = std::make_shared<platform::MainRunLoop>();
  auto reader = icao::makePcscChipReader(loop, testing::kVirtualReader);
  for (auto _ : state) {
    auto model = readOnce(*reader, *loop);
    if (!model || !model->activeAuthenticationPassed) {
      state.SkipWithError("the secured read failed");
      break;
    }
  }
  const auto statistics = reader->lastStatistics();
  state.counters["apdus"] = static_cast<double>(statistics.commands);
  state.counters["bytes"] = static_cast<double>(statistics.bytes);
  card.remove();
  (void)waitForCard(false);
}
BENCHMARK(BM_ChipReadThroughPcscdWithSecureMessaging)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The exchanges alone: each iteration connects to the card (a reset, not
// timed, as it takes the same for both) and times the commands that follow.
template <typename Exchange>
void timeExchanges(benchmark::State& state, const devkit::VirtualChipQuirks& quirks, Exchange exchange) {
  testing::LogCapture quiet(LogLevel::error);
  if (!pcscdUp()) return state.SkipWithError("pcscd with the vpcd reader did not come up");
  devkit::VpcdCard card(devkit::makeVirtualChip({}, quirks));
  if (!card.insert() || !waitForCard(true)) return state.SkipWithError("the virtual card did not reach pcscd");
  ExchangeCount count;
  for (auto _ : state) {
    icao::PcscCardChannel channel(testing::kVirtualReader);
    if (channel.waitForCard(10s)) {
      state.SkipWithError("no connection to the virtual card");
      break;
    }
    const auto start = std::chrono::steady_clock::now();
    const bool ok = exchange(channel, count);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    channel.disconnect();
    if (!ok) {
      state.SkipWithError("the chip refused a command");
      break;
    }
  }
  state.counters["apdus"] = static_cast<double>(count.apdus);
  state.counters["bytes"] = static_cast<double>(count.bytes);
  card.remove();
  (void)waitForCard(false);
}

void BM_SecuredExchangesThroughPcscd(benchmark::State& state) {
  timeExchanges(state, {}, [](icao::PcscCardChannel& channel, ExchangeCount& count) {
    icao::PassportReadOptions options;
    options.mrzKey = devkit::fixtureAccessKey();
    icao::PassportReader reader(channel, options, icao::secureRandomBytes);
    auto model = reader.read();
    count = {reader.statistics().commands, reader.statistics().bytes};
    return model.ok() && (*model)->activeAuthenticationPassed;
  });
}
BENCHMARK(BM_SecuredExchangesThroughPcscd)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

void BM_SameCommandsPlainThroughPcscd(benchmark::State& state) {
  static const auto commands = plainCommandsOfOneRead();
  if (commands.empty()) return state.SkipWithError("the in-process secured read failed");
  devkit::VirtualChipQuirks open;
  open.filesOpenWithoutAccessControl = true;
  timeExchanges(state, open, [](icao::PcscCardChannel& channel, ExchangeCount& count) {
    count = {};
    for (const auto& command : commands) {
      auto answer = channel.transmit(command);
      if (!answer.ok() || answer->size() < 2 || (*answer)[answer->size() - 2] != 0x90) return false;
      count.apdus += 1;
      count.bytes += command.size() + answer->size();
    }
    return true;
  });
}
BENCHMARK(BM_SameCommandsPlainThroughPcscd)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

}  // namespace
}  // namespace ardenlume

BENCHMARK_MAIN();
