/*
 * Keeps the data groups of one chip and works out readable values from them. storeChipFile checks
 * and parses raw bytes and storeDataGroup files the group; derive then reads DG1 and DG11 into one
 * cached set that the value getters share. Storing a group does not refresh that set, so DG1 and
 * DG11 must be in place before the first getter is called. Images and the DG13 reading are not
 * cached and come from the stored groups on every call.
 */
#include "passport/nfc_passport_model.hpp"

#include <cstdio>

#include "passport/data_group_11.hpp"
#include "passport/data_group_parser.hpp"
#include "passport/reader_data_groups.hpp"
#include "public/text_case.hpp"

namespace ardenlume {
namespace {

std::string withoutFillers(std::string text) {
  std::erase(text, '<');
  return text;
}

std::string fillersAsBlanks(std::string text) {
  std::replace(text.begin(), text.end(), '<', ' ');
  return text;
}

std::string trimmed(const std::string& text) {
  constexpr const char* kWhite = " \t\n\r\v\f";
  const auto first = text.find_first_not_of(kWhite);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(kWhite) - first + 1);
}

// "SMITH<<JOHN<PAUL" gives "SMITH" and "JOHN<PAUL": a single filler stays inside its part. The
// result has at least one part, which is empty for empty text, and trailing fillers add empty
// parts at the end.
std::vector<std::string> splitAtDoubleFiller(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (auto found = text.find("<<"); found != std::string::npos; found = text.find("<<", start)) {
    parts.push_back(text.substr(start, found - start));
    start = found + 2;
  }
  parts.push_back(text.substr(start));
  return parts;
}

platform::ImagePtr decodedImage(const Bytes& data) {
  if (data.empty()) return nullptr;
  auto image = platform::Image::decode(data);
  if (!image) return nullptr;
  return std::make_shared<const platform::Image>(std::move(*image));
}

}  // namespace

const NFCPassportModel::Derived& NFCPassportModel::derived() const {
  if (!derived_) derived_ = derive();
  return *derived_;
}

NFCPassportModel::Derived NFCPassportModel::derive() const {
  const auto dg1 = dataGroup<DataGroup1>(DataGroupId::DG1);
  const auto dg11 = dataGroup<DataGroup11>(DataGroupId::DG11);
  auto element = [&dg1](const char* tag) -> std::optional<std::string> {
    if (!dg1) return std::nullopt;
    auto found = dg1->elements.find(tag);
    if (found == dg1->elements.end()) return std::nullopt;
    return found->second;
  };

  Derived d;
  const auto code = element("5F03");
  // An absent code and an empty one both give "?"; otherwise the first character alone is kept.
  d.documentType = code && !code->empty() ? code->substr(0, 1) : "?";
  d.documentNumber = element("5A") ? withoutFillers(*element("5A")) : "?";
  d.issuingAuthority = element("5F28").value_or("?");
  d.documentExpiryDate = element("59").value_or("?");
  d.dateOfBirth = element("5F57").value_or("?");
  d.gender = element("5F35").value_or("?");
  d.nationality = element("5F2C").value_or("?");
  d.passportMRZ = element("5F1F").value_or("NOT FOUND");

  // The name in DG1 wins whenever its element exists, even if it is empty; the full name of DG11
  // is used when DG1 has no such element.
  if (auto name = element("5B")) d.names = splitAtDoubleFiller(*name);
  else if (dg11 && dg11->fullName) d.names = splitAtDoubleFiller(*dg11->fullName);
  if (!d.names.empty()) d.lastName = fillersAsBlanks(d.names[0]);
  if (d.names.size() >= 2) {
    std::string given;
    // Each part is trimmed and followed by a blank, and the outer trim then removes what empty
    // parts leave behind: "JOHN", "" and "" come out as "JOHN".
    for (std::size_t i = 1; i < d.names.size(); ++i) given += trimmed(fillersAsBlanks(d.names[i])) + " ";
    d.firstName = trimmed(given);
  }

  if (dg11) {
    d.placeOfBirth = dg11->placeOfBirth;
    d.residenceAddress = dg11->address;
    d.phoneNumber = dg11->telephone;
  }
  // DG11 takes precedence over the DG1 element, and "?" stands in when both lack the number.
  // Unlike the other optional values taken from DG11, this one is therefore filled even without
  // that group.
  if (dg11 && dg11->personalNumber) d.personalNumber = dg11->personalNumber;
  else d.personalNumber = element("53") ? withoutFillers(*element("53")) : "?";
  return d;
}

X509Ptr NFCPassportModel::documentSigningCertificate() const {
  auto found = certificateSigningGroups.find(CertificateType::documentSigningCertificate);
  return found == certificateSigningGroups.end() ? nullptr : found->second;
}

Bytes NFCPassportModel::faceImageData() const {
  auto dg2 = dataGroup<DataGroup2>(DataGroupId::DG2);
  return dg2 ? dg2->imageData : Bytes();
}

Bytes NFCPassportModel::signatureImageData() const {
  auto dg7 = dataGroup<DataGroup7>(DataGroupId::DG7);
  return dg7 ? dg7->imageData : Bytes();
}

platform::ImagePtr NFCPassportModel::chipFaceImage() const { return decodedImage(faceImageData()); }

platform::ImagePtr NFCPassportModel::chipSignatureImage() const { return decodedImage(signatureImageData()); }

std::shared_ptr<const DG13ArabicData> NFCPassportModel::dg13ArabicData() const {
  const auto dg13 = dataGroup<DataGroup13>(DataGroupId::DG13);
  if (!dg13) return nullptr;
  // The issuing state selects the parser, compared in upper case. The Lebanon parser is given the
  // group's data and the Qatar parser its body, so the two inputs must not be swapped. Other
  // states and failed parses both end in null; debug builds print the parse error.
  const auto state = text::upper(issuingAuthority());
  std::optional<ChipReaderError> failure;
  if (state == "LBN") {
    auto parser = DataGroup::make<LebanonDG13Parser>(dg13->data);
    if (parser) return std::move(parser).value();
    failure = parser.error();
  } else if (state == "QAT") {
    auto parser = DataGroup::make<QatarDG13Parser>(dg13->body);
    if (parser) return std::move(parser).value();
    failure = parser.error();
  }
#ifndef NDEBUG
  if (failure) std::printf("%s\n", failure->localizedDescription().c_str());
#endif
  return nullptr;
}

void NFCPassportModel::storeDataGroup(DataGroupId id, DataGroupPtr dataGroup) {
  dataGroupsRead[id] = std::move(dataGroup);
  // COM and SOD can be looked up in dataGroupsRead but are not listed as available. The map holds
  // one group per id, while this list is appended to on every call and keeps the storing order.
  if (id != DataGroupId::COM && id != DataGroupId::SOD) dataGroupsAvailable.push_back(id);
}

ChipStatus storeChipFile(NFCPassportModel& model, DataGroupId id, Bytes bytes) {
  const auto tag = DataGroupParser::tagFor(id);
  if (!tag) return ChipReaderError::of(ChipReaderErrorKind::unknownTag, name(id) + " is not a chip file");
  // The emptiness test has to come first because bytes[0] needs a byte to read. The check as a
  // whole must precede the parse, which takes the bytes over by move.
  if (bytes.empty() || bytes[0] != *tag) {
    const std::uint8_t expected[] = {*tag};
    return ChipReaderError::of(ChipReaderErrorKind::invalidTag,
                               name(id) + " must start with " + hexUpper(expected) + ", not " +
                                   (bytes.empty() ? "nothing" : hexUpper(std::span(bytes).first(1))));
  }
  auto group = DataGroupParser::parse(std::move(bytes));
  if (!group) return group.error();
  model.storeDataGroup(id, std::move(group).value());
  return {};
}

}  // namespace ardenlume
