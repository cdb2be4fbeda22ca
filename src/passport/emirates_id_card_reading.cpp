/*
 * Adapts ICAIDCardReader to the interface the screen uses. Both calls go to one shared reader,
 * which has to be prepared before it can read, and the card's data is converted to an electronic
 * result before the caller sees it.
 */
#include "passport/emirates_id_card_reading.hpp"

#include "passport/ica_id_card_reader.hpp"

namespace ardenlume {
namespace {

// The screen's view of ICAIDCardReader: the same steps, with the card's data
// already turned into the electronic result.
class ToolkitEmiratesIDCardReader final : public EmiratesIDCardReading {
 public:
  explicit ToolkitEmiratesIDCardReader(std::shared_ptr<platform::Environment> environment)
      : reader_(std::make_shared<ICAIDCardReader>(std::move(environment))) {}

  void initializeToolkit(std::function<void(std::optional<ArdenlumeError>)> completion) override {
    // Copied in both calls, since the caller may set the public field between preparing and
    // reading.
    reader_->documentResult = documentResult;
    reader_->initializeToolkit(std::move(completion));
  }

  void readCardData(
      std::function<void(ArdenlumeNetworkResult<std::shared_ptr<ElectronicResult>>)> completion) override {
    reader_->documentResult = documentResult;
    reader_->readCardData([completion = std::move(completion)](ICAIDCardReader::CardResult card) {
      using Result = ArdenlumeNetworkResult<std::shared_ptr<ElectronicResult>>;
      if (!card.isSuccess()) return completion(Result::failure(card.error()));
      // A success can still carry a null pointer; it is reported as a read error here, ahead of
      // the dereference below.
      if (!card.value()) return completion(Result::failure(ArdenlumeError::errorReadingNFC()));
      completion(Result::success(electronicResult(*card.value())));
    });
  }

 private:
  std::shared_ptr<ICAIDCardReader> reader_;
};

}  // namespace

std::shared_ptr<EmiratesIDCardReading> makeEmiratesIDCardReader(
    const std::shared_ptr<platform::Environment>& environment) {
  return std::make_shared<ToolkitEmiratesIDCardReader>(environment);
}

}  // namespace ardenlume
