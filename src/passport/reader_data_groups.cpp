/*
 * Turns the raw bytes of chip files into typed fields. Each parse override ignores its argument
 * and works on the inherited body, walking it with BerReader or berElement or giving it to
 * OpenSSL, then fills the object's public members and datagroupType. The groups differ in how they
 * treat bad content: DataGroup1, DataGroup14 and SOD return an error when their main element is
 * missing, while COM, DataGroup2, DataGroup7 and DataGroup15 succeed with empty members.
 * DataGroup14 and SOD share objectIdentifierText, so both give identifiers as dotted text.
 */
#include "passport/reader_data_groups.hpp"

#include <openssl/objects.h>

#include "passport/ber_reader.hpp"
#include "passport/data_group_parser.hpp"

namespace ardenlume {
namespace {

struct MrzField {
  const char* tag;
  std::size_t start;
  std::size_t length;
};

// Field positions of the three MRZ formats, as DG1 element tags.
constexpr MrzField kTd1Fields[] = {{"5F03", 0, 2},  {"5F28", 2, 3},  {"5A", 5, 9},   {"5F04", 14, 1},
                                   {"53", 15, 15},  {"5F57", 30, 6}, {"5F05", 36, 1}, {"5F35", 37, 1},
                                   {"59", 38, 6},   {"5F06", 44, 1}, {"5F2C", 45, 3}, {"5F02", 59, 1},
                                   {"5B", 60, 30}};
constexpr MrzField kTd2Fields[] = {{"5F03", 0, 2},  {"5F28", 2, 3},  {"5B", 5, 31},  {"5A", 36, 9},
                                   {"5F04", 45, 1}, {"5F2C", 46, 3}, {"5F57", 49, 6}, {"5F05", 55, 1},
                                   {"5F35", 56, 1}, {"59", 57, 6},   {"5F06", 63, 1}, {"53", 64, 7},
                                   {"5F02", 71, 1}};
// Offsets count from the start of the joined lines, without a line break. The second 44-character
// line therefore begins at 44: the birth date at 57 is its column 13. The last entry ends at 87 +
// 1 = 88, the length DataGroup1 tests for.
constexpr MrzField kTd3Fields[] = {{"5F03", 0, 2},  {"5F28", 2, 3},  {"5B", 5, 39},  {"5A", 44, 9},
                                   {"5F04", 53, 1}, {"5F2C", 54, 3}, {"5F57", 57, 6}, {"5F05", 63, 1},
                                   {"5F35", 64, 1}, {"59", 65, 6},   {"5F06", 71, 1}, {"53", 72, 14},
                                   {"5F02", 87, 1}};

template <std::size_t N>
void splitMrz(const std::string& mrz, const MrzField (&fields)[N], std::map<std::string, std::string>& out) {
  // substr throws when start lies beyond the text, so the caller must pick the table by the exact
  // MRZ length first.
  for (const auto& field : fields) out[field.tag] = mrz.substr(field.start, field.length);
}

// The image inside an ISO/IEC 19794-5 facial record block ("FAC\0"):
// general header, facial information, feature points, image information.
Bytes faceImageFromRecord(std::span<const std::uint8_t> block) {
  constexpr std::size_t kGeneralHeader = 14, kFacialInformation = 20, kFeaturePoint = 8, kImageInformation = 12;
  // The minimum of 14 + 20 = 34 bytes also covers the reads of record[0] to record[5] below.
  if (block.size() < kGeneralHeader + kFacialInformation || block[0] != 'F' || block[1] != 'A' || block[2] != 'C' ||
      block[3] != 0) {
    return {};
  }
  const auto record = block.subspan(kGeneralHeader);
  const std::size_t recordLength =
      (std::size_t{record[0]} << 24) | (std::size_t{record[1]} << 16) | (std::size_t{record[2]} << 8) | record[3];
  const std::size_t featurePoints = (std::size_t{record[4]} << 8) | record[5];
  // The image offset is relative to the end of the general header. With two feature points it is
  // 20 + 2 * 8 + 12 = 48; with none it is 32.
  const std::size_t imageStart = kFacialInformation + featurePoints * kFeaturePoint + kImageInformation;
  // The declared length is capped by the bytes present, so an overstated length cannot run past
  // the block. A length that leaves no room for image data gives an empty result.
  const std::size_t end = std::min(record.size(), recordLength);
  if (imageStart >= end) return {};
  return Bytes(record.begin() + static_cast<std::ptrdiff_t>(imageStart),
               record.begin() + static_cast<std::ptrdiff_t>(end));
}

}  // namespace

// Expects the whole element with its tag and length, which is why callers pass encoded and not
// value.
std::optional<std::string> objectIdentifierText(std::span<const std::uint8_t> encoded) {
  const unsigned char* cursor = encoded.data();
  OpenSslPtr<ASN1_OBJECT> object(d2i_ASN1_OBJECT(nullptr, &cursor, static_cast<long>(encoded.size())));
  if (!object) return std::nullopt;
  char text[128];
  // The final 1 asks for digits and dots even when OpenSSL knows a name for the identifier. The
  // return value is the full length needed, so a value of 128 or more means the text was cut off
  // and is refused.
  const int length = OBJ_obj2txt(text, sizeof text, object.get(), 1);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof text) return std::nullopt;
  return std::string(text, static_cast<std::size_t>(length));
}

ChipStatus COM::parse(const Bytes&) {
  BerReader reader(body);
  while (auto element = reader.next()) {
    if (element->tag == 0x5F01) version.assign(element->value.begin(), element->value.end());
    if (element->tag != 0x5C) continue;
    // Each byte of this element is one data group tag; tags that the parser table does not know
    // are skipped.
    for (auto tag : element->value) {
      if (auto id = DataGroupParser::idFor(tag)) dataGroupsPresent.push_back(DataGroupParser::nameFor(*id));
    }
  }
  datagroupType = DataGroupId::COM;
  return {};
}

ChipStatus DataGroup1::parse(const Bytes&) {
  auto mrz = berElement(body, 0x5F1F);
  if (!mrz) return ChipReaderError::of(ChipReaderErrorKind::invalidResponse, "no MRZ");
  const std::string text(mrz->value.begin(), mrz->value.end());
  elements["5F1F"] = text;
  // The total length alone selects the format: 3 x 30, 2 x 36 or 2 x 44 characters. Another length
  // is no error, but leaves just the complete text under "5F1F".
  if (text.size() == 90) splitMrz(text, kTd1Fields, elements);
  else if (text.size() == 72) splitMrz(text, kTd2Fields, elements);
  else if (text.size() == 88) splitMrz(text, kTd3Fields, elements);
  datagroupType = DataGroupId::DG1;
  return {};
}

ChipStatus DataGroup2::parse(const Bytes&) {
  datagroupType = DataGroupId::DG2;
  // A template the reader does not understand keeps its bytes (and its hash)
  // but yields no image.
  auto group = berElement(body, 0x7F61);
  if (!group) return {};
  BerReader templates(group->value);
  auto info = templates.find(0x7F60);
  if (!info) return {};
  BerReader blocks(info->value);
  while (auto block = blocks.next()) {
    // The first block with either tag decides the result. The loop stops there even if its record
    // gives no image.
    if (block->tag == 0x5F2E || block->tag == 0x7F2E) {
      imageData = faceImageFromRecord(block->value);
      break;
    }
  }
  return {};
}

ChipStatus DataGroup7::parse(const Bytes&) {
  datagroupType = DataGroupId::DG7;
  BerReader reader(body);
  // The bytes are copied as they are, since no facial record header surrounds this image.
  if (auto image = reader.find(0x5F43)) imageData.assign(image->value.begin(), image->value.end());
  return {};
}

ChipStatus DataGroup14::parse(const Bytes&) {
  constexpr std::string_view kActiveAuthenticationInfo = "2.23.136.1.1.5";
  datagroupType = DataGroupId::DG14;
  auto infos = berElement(body, 0x31);
  if (!infos) return ChipReaderError::of(ChipReaderErrorKind::invalidResponse, "no security infos");
  BerReader reader(infos->value);
  while (auto info = reader.next()) {
    if (info->tag != 0x30) continue;
    BerReader fields(info->value);
    auto protocol = fields.next();
    if (!protocol || protocol->tag != 0x06) continue;
    auto protocolText = objectIdentifierText(protocol->encoded);
    if (!protocolText) continue;
    // Protocols are listed before the filter below, so infos of other kinds are recorded too.
    securityInfoProtocols.push_back(*protocolText);
    // Once an algorithm has been read, later active authentication infos cannot replace it.
    if (*protocolText != kActiveAuthenticationInfo || activeAuthenticationAlgorithm) continue;
    // The fields are read by position: protocol, version, algorithm. The version is stepped over
    // without a check of its value.
    auto versionField = fields.next();
    auto algorithm = versionField ? fields.next() : std::nullopt;
    if (algorithm && algorithm->tag == 0x06) activeAuthenticationAlgorithm = objectIdentifierText(algorithm->encoded);
  }
  return {};
}

// The null test comes first, so a group without a readable key answers false here and in hasEcKey.
bool DataGroup15::hasRsaKey() const {
  return publicKey && EVP_PKEY_get_base_id(publicKey.get()) == EVP_PKEY_RSA;
}

bool DataGroup15::hasEcKey() const { return publicKey && EVP_PKEY_get_base_id(publicKey.get()) == EVP_PKEY_EC; }

ChipStatus DataGroup15::parse(const Bytes&) {
  datagroupType = DataGroupId::DG15;
  // An unreadable key leaves the group without one: active authentication is
  // then simply not possible.
  const unsigned char* cursor = body.data();
  // The d2i functions advance the pointer they are given, hence the local cursor.
  if (EVP_PKEY* key = d2i_PUBKEY(nullptr, &cursor, static_cast<long>(body.size()))) {
    publicKey = PublicKeyPtr(key, EVP_PKEY_free);
  }
  return {};
}

ChipStatus SOD::parse(const Bytes&) {
  datagroupType = DataGroupId::SOD;
  const unsigned char* cursor = body.data();
  CMS_ContentInfo* cms = d2i_CMS_ContentInfo(nullptr, &cursor, static_cast<long>(body.size()));
  if (cms == nullptr) return ChipReaderError::of(ChipReaderErrorKind::invalidResponse, "security object is not CMS");
  // Ownership passes to the shared pointer before the type check, so the error return below does
  // not leak the structure.
  signedData = std::shared_ptr<CMS_ContentInfo>(cms, CMS_ContentInfo_free);
  if (OBJ_obj2nid(CMS_get0_type(cms)) != NID_pkcs7_signed) {
    return ChipReaderError::of(ChipReaderErrorKind::invalidResponse, "security object is not signed data");
  }
  // ContentInfo { contentType, [0] SignedData { version, digestAlgorithms, ... } }
  auto contentInfo = berElement(body, 0x30);
  // A missing level is replaced by an empty span, on which the next reader finds nothing. A
  // structure that does not fit thus ends with no digest algorithms and not with an error.
  BerReader info(contentInfo ? contentInfo->value : std::span<const std::uint8_t>());
  // The first next() steps over contentType, so the search for the [0] wrapper starts after it.
  auto explicitContent = info.next() ? info.find(0xA0) : std::nullopt;
  auto signedDataElement = explicitContent ? berElement(explicitContent->value, 0x30) : std::nullopt;
  BerReader fields(signedDataElement ? signedDataElement->value : std::span<const std::uint8_t>());
  // Here the first next() passes the version and the second yields the algorithm set.
  auto set = fields.next() ? fields.next() : std::nullopt;
  if (set && set->tag == 0x31) {
    BerReader algorithms(set->value);
    while (auto algorithm = algorithms.next()) {
      auto oid = algorithm->tag == 0x30 ? berElement(algorithm->value, 0x06) : std::nullopt;
      auto text = oid ? objectIdentifierText(oid->encoded) : std::nullopt;
      // An unreadable entry becomes "?", which keeps the list as long as the set.
      digestAlgorithms.push_back(text.value_or("?"));
    }
  }
  return {};
}

}  // namespace ardenlume
