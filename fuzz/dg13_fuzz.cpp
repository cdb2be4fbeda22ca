// DG13 in both country layouts: the Qatar records and the Lebanon elements,
// each parsed directly and through the model of a chip of that state.

#include "fuzz_input.hpp"
#include "openssl_errors.hpp"
#include "passport/data_group_13.hpp"
#include "passport/data_group_parser.hpp"
#include "passport/nfc_passport_model.hpp"
#include "quiet_log.hpp"

using namespace ardenlume;

namespace {

Bytes withLength(std::uint8_t tag, const Bytes& value) {
  Bytes out{tag};
  if (value.size() < 0x80) {
    out.push_back(static_cast<std::uint8_t>(value.size()));
  } else {
    out.push_back(0x82);
    out.push_back(static_cast<std::uint8_t>(value.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(value.size()));
  }
  out.insert(out.end(), value.begin(), value.end());
  return out;
}

// DG1 of a chip of `state`, parsed once: the input is DG13 alone.
DataGroupPtr dg1For(const std::string& state) {
  const std::string mrz =
      "P<" + state + "ERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<L898902C<3UTO6908061F9406236ZE184226B<<<<<14";
  const Bytes text(mrz.begin(), mrz.end());
  Bytes inner{0x5F, 0x1F, static_cast<std::uint8_t>(text.size())};
  inner.insert(inner.end(), text.begin(), text.end());
  auto group = DataGroupParser::parse(withLength(0x61, inner));
  if (!group) __builtin_trap();
  return std::move(group).value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quietLog();
  const fuzz::OpenSslErrorsClearedOnExit clearErrors;
  const Bytes bytes(data, data + size);
  (void)DataGroup::make<QatarDG13Parser>(bytes);
  (void)DataGroup::make<LebanonDG13Parser>(bytes);
  (void)DataGroup::make<DataGroup13>(bytes);

  const Bytes dg13 = withLength(0x6D, bytes);
  static const DataGroupPtr kDg1s[] = {dg1For("QAT"), dg1For("LBN")};
  for (const auto& dg1 : kDg1s) {
    NFCPassportModel model;
    model.storeDataGroup(DataGroupId::DG1, dg1);
    if (!storeChipFile(model, DataGroupId::DG13, dg13).ok()) continue;
    (void)model.dg13ArabicData();
    (void)model.electronicResult();
  }
  return 0;
}
