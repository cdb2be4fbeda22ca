#pragma once
// The base of every data-group type: the bytes as read, a cursor over them
// with the tag and length readers the parsers share, the digest the security
// object lists, and a text dump of the elements parsed.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "passport/chip_bytes.hpp"
#include "passport/chip_result.hpp"
#include "passport/data_group_id.hpp"

namespace ardenlume {

class DataGroup {
 protected:
  // Only `make` constructs data groups, so no group exists unparsed.
  class Key {
    friend class DataGroup;
    Key() = default;
  };

 public:
  explicit DataGroup(Key, Bytes bytes) : data(std::move(bytes)) {}
  virtual ~DataGroup() = default;
  DataGroup(const DataGroup&) = delete;
  DataGroup& operator=(const DataGroup&) = delete;

  // Builds a `T` from the bytes: the outer tag (one byte) and its length are
  // read, `body` is kept and `T::parse` runs; fails with the reader's error.
  template <typename T>
  [[nodiscard]] static ChipResult<std::shared_ptr<T>> make(Bytes bytes) {
    static_assert(std::is_base_of_v<DataGroup, T>);
    auto group = std::make_shared<T>(Key{}, std::move(bytes));
    ARDENLUME_RETURN_IF_ERROR(group->construct());
    return group;
  }

  DataGroupId datagroupType = DataGroupId::Unknown;
  Bytes body;           // everything after the outer tag and length, to the end
  Bytes data;           // the bytes as given, outer tag first
  std::string content;  // text dump of the parsed elements
  std::size_t pos = 0;  // read position in `data`

  // A one-byte tag, or two bytes when the low four bits of the first are all set.
  [[nodiscard]] ChipResult<int> readNextTag();
  // A BER definite length: short form, 0x81 or 0x82.
  [[nodiscard]] ChipResult<int> readNextLength();
  // The digest of `data` for "SHA1", "SHA224", "SHA256", "SHA384" or "SHA512";
  // empty for any other name.
  [[nodiscard]] Bytes digest(const std::string& algorithm) const;

 protected:
  struct Element {
    int tag = 0;
    Bytes value;
  };
  // Tag, length and value at `pos`; a value running past the end fails.
  [[nodiscard]] ChipResult<Element> readNextElement();
  // Moves `pos` past `count` bytes, failing when they run past the end.
  [[nodiscard]] ChipStatus skip(std::size_t count);
  [[nodiscard]] bool atEnd() const { return pos >= data.size(); }
  // The layout of DG11 and DG12: a tag list (0x5C, skipped) and then element
  // after element to the end; each element goes to `onElement`.
  [[nodiscard]] ChipStatus readTaggedElements(const std::function<void(const Element&)>& onElement);

  // Reads the elements from `pos`; the base reads nothing.
  [[nodiscard]] virtual ChipStatus parse(const Bytes& bytes);
  // Runs after a successful parse (type, dump framing, logging).
  virtual void didParse() {}

 private:
  [[nodiscard]] ChipStatus construct();
};

using DataGroupPtr = std::shared_ptr<DataGroup>;

}  // namespace ardenlume
