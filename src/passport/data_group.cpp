/*
 * Holds the cursor logic that the data group parsers share. Construction steps over the outer tag
 * and length, then runs the derived parse and, if that succeeds, the didParse hook. The readers
 * all advance the same pos within data, so they must be called in the order of the encoding: tag,
 * length, value. Errors travel back as results and make then returns no group.
 */
#include "passport/data_group.hpp"

#include <openssl/evp.h>

namespace ardenlume {

ChipStatus DataGroup::construct() {
  // Index 0 holds the one-byte outer tag. With a length of 82 01 0A after it, pos ends at 4 and
  // body begins there.
  pos = 1;
  auto length = readNextLength();
  if (!length) return length.error();
  body.assign(data.begin() + static_cast<std::ptrdiff_t>(pos), data.end());
  // Parsers receive the whole of data, outer tag included, while pos already stands after the
  // length.
  ARDENLUME_RETURN_IF_ERROR(parse(data));
  didParse();
  return {};
}

ChipStatus DataGroup::parse(const Bytes&) { return {}; }

ChipResult<int> DataGroup::readNextTag() {
  if (pos >= data.size()) return ChipReaderError::of(ChipReaderErrorKind::invalidTag);
  const int first = data[pos];
  if ((first & 0x0F) == 0x0F) {
    if (pos + 1 >= data.size()) return ChipReaderError::of(ChipReaderErrorKind::invalidTag);
    // For example 5F 0E gives 0x5F0E. On failure pos has not moved.
    const int tag = first * 256 + data[pos + 1];
    pos += 2;
    return tag;
  }
  pos += 1;
  return first;
}

// Returns the length and leaves pos on the first content byte: 05 gives 5, 81 80 gives 128 and 82
// 01 0A gives 266. Other first bytes, or missing length bytes, fail with pos unchanged.
ChipResult<int> DataGroup::readNextLength() {
  const auto undecodable = ChipReaderError::of(ChipReaderErrorKind::undecodableLength);
  if (pos >= data.size()) return undecodable;
  const int first = data[pos];
  if (first < 0x80) {
    pos += 1;
    return first;
  }
  if (first == 0x81 && pos + 1 < data.size()) {
    const int length = data[pos + 1];
    pos += 2;
    return length;
  }
  if (first == 0x82 && pos + 2 < data.size()) {
    const int length = data[pos + 1] * 256 + data[pos + 2];
    pos += 3;
    return length;
  }
  return undecodable;
}

ChipResult<DataGroup::Element> DataGroup::readNextElement() {
  auto tag = readNextTag();
  if (!tag) return tag.error();
  auto length = readNextLength();
  if (!length) return length.error();
  const auto count = static_cast<std::size_t>(*length);
  // The readers above never leave pos beyond the end, so the subtraction cannot wrap. On this
  // failure pos stays after the length and is not set back to the tag.
  if (count > data.size() - pos) return ChipReaderError::of(ChipReaderErrorKind::invalidResponse, "element runs past the end");
  Element element{*tag, Bytes(data.begin() + static_cast<std::ptrdiff_t>(pos),
                              data.begin() + static_cast<std::ptrdiff_t>(pos + count))};
  pos += count;
  return element;
}

ChipStatus DataGroup::skip(std::size_t count) {
  // Since pos is a public member it is checked first; otherwise the subtraction could wrap.
  if (pos > data.size() || count > data.size() - pos) {
    return ChipReaderError::of(ChipReaderErrorKind::invalidResponse, "element runs past the end");
  }
  pos += count;
  return {};
}

ChipStatus DataGroup::readTaggedElements(const std::function<void(const Element&)>& onElement) {
  auto listTag = readNextTag();
  if (!listTag) return listTag.error();
  if (*listTag != 0x5C) return ChipReaderError::of(ChipReaderErrorKind::invalidResponse, "no tag list");
  auto listLength = readNextLength();
  if (!listLength) return listLength.error();
  // The listed tags are not compared with the elements that follow.
  ARDENLUME_RETURN_IF_ERROR(skip(static_cast<std::size_t>(*listLength)));
  // At least one element follows the tag list.
  do {
    auto element = readNextElement();
    if (!element) return element.error();
    // Elements before a malformed one have already been delivered when the error is returned.
    onElement(*element);
  } while (!atEnd());
  return {};
}

// Covers the whole of data, including outer tag and length. An empty result can also mean that
// OpenSSL failed, so callers should not take it for a digest.
Bytes DataGroup::digest(const std::string& algorithm) const {
  const EVP_MD* md = nullptr;
  if (algorithm == "SHA1") md = EVP_sha1();
  else if (algorithm == "SHA224") md = EVP_sha224();
  else if (algorithm == "SHA256") md = EVP_sha256();
  else if (algorithm == "SHA384") md = EVP_sha384();
  else if (algorithm == "SHA512") md = EVP_sha512();
  if (md == nullptr) return {};
  Bytes out(static_cast<std::size_t>(EVP_MD_get_size(md)));
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), out.data(), &size, md, nullptr) != 1) return {};
  out.resize(size);
  return out;
}

}  // namespace ardenlume
