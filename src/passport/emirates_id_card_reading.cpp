#include "passport/emirates_id_card_reading.hpp"

namespace ardenlume {
namespace {

// No Emirates ID toolkit exists on this platform.
class UnavailableEmiratesIDCardReader final : public EmiratesIDCardReading {
 public:
  explicit UnavailableEmiratesIDCardReader(std::shared_ptr<platform::Dispatcher> dispatcher)
      : dispatcher_(std::move(dispatcher)) {}

  void initializeToolkit(std::function<void(std::optional<ArdenlumeError>)> completion) override {
    dispatcher_->post([completion = std::move(completion)] { completion(ArdenlumeError::errorToolKit()); });
  }
  void readCardData(
      std::function<void(ArdenlumeNetworkResult<std::shared_ptr<ElectronicResult>>)> completion) override {
    dispatcher_->post([completion = std::move(completion)] {
      completion(ArdenlumeNetworkResult<std::shared_ptr<ElectronicResult>>::failure(ArdenlumeError::errorToolKit()));
    });
  }

 private:
  std::shared_ptr<platform::Dispatcher> dispatcher_;
};

}  // namespace

std::shared_ptr<EmiratesIDCardReading> makeEmiratesIDCardReader(
    const std::shared_ptr<platform::Environment>& environment) {
  return std::make_shared<UnavailableEmiratesIDCardReader>(environment->dispatcher);
}

}  // namespace ardenlume
