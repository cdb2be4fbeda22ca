/*
 * Picks the type for a data group file from its first byte and builds the group from the whole
 * file. The lookups share one constant table whose row index doubles as the raw DataGroupId, so
 * the row order must follow the enum. A parse goes from tag to row to that row's factory, and
 * errors come back as values on the way.
 */
#include "passport/data_group_parser.hpp"

#include <array>

#include "passport/data_group_11.hpp"
#include "passport/data_group_12.hpp"
#include "passport/data_group_13.hpp"
#include "passport/reader_data_groups.hpp"

namespace ardenlume {
namespace {

// Gives the group types one plain function signature, so that a pointer to it fits in the constant
// table; an error from make is passed on to the caller.
template <typename T>
ChipResult<DataGroupPtr> construct(Bytes bytes) {
  auto group = DataGroup::make<T>(std::move(bytes));
  if (!group) return group.error();
  return DataGroupPtr(std::move(group).value());
}

// A file the kit does not interpret: its bytes are kept for hashing.
class PlainDataGroup final : public DataGroup {
 public:
  using DataGroup::DataGroup;
};

struct Row {
  std::uint8_t tag;
  DataGroupParser::Factory factory;
  const char* name;
};

// Row i is the data group with raw id i.
constexpr std::array<Row, 18> kRows = {{
    {0x60, construct<COM>, "Common"},
    {0x61, construct<DataGroup1>, "DG1"},
    {0x75, construct<DataGroup2>, "DG2"},
    {0x63, construct<PlainDataGroup>, "DG3"},
    {0x76, construct<PlainDataGroup>, "DG4"},
    {0x65, construct<PlainDataGroup>, "DG5"},
    {0x66, construct<PlainDataGroup>, "DG6"},
    {0x67, construct<DataGroup7>, "DG7"},
    {0x68, construct<PlainDataGroup>, "DG8"},
    {0x69, construct<PlainDataGroup>, "DG9"},
    {0x6A, construct<PlainDataGroup>, "DG10"},
    {0x6B, construct<DataGroup11>, "DG11"},
    {0x6C, construct<DataGroup12>, "DG12"},
    {0x6D, construct<DataGroup13>, "DG13"},
    {0x6E, construct<DataGroup14>, "DG14"},
    {0x6F, construct<DataGroup15>, "DG15"},
    {0x70, construct<PlainDataGroup>, "DG16"},
    {0x77, construct<SOD>, "SecurityData"},
}};

}  // namespace

// Tags do not rise with the ids, so the rows are searched: 0x75 is found in row 2 and gives DG2.
std::optional<DataGroupId> DataGroupParser::idFor(std::uint8_t tag) {
  for (std::size_t row = 0; row < kRows.size(); ++row) {
    if (kRows[row].tag == tag) return static_cast<DataGroupId>(row);
  }
  return std::nullopt;
}

std::optional<std::uint8_t> DataGroupParser::tagFor(DataGroupId id) {
  const auto row = static_cast<std::size_t>(id);
  // Unknown is 18, one past the last of the 18 rows, and so has no tag.
  if (row >= kRows.size()) return std::nullopt;
  return kRows[row].tag;
}

ChipResult<DataGroupParser::Factory> DataGroupParser::classFor(std::uint8_t tag) {
  auto id = idFor(tag);
  if (!id) return ChipReaderError::of(ChipReaderErrorKind::unknownTag);
  return kRows[static_cast<std::size_t>(*id)].factory;
}

std::string DataGroupParser::nameFor(DataGroupId id) {
  const auto row = static_cast<std::size_t>(id);
  return row < kRows.size() ? kRows[row].name : "Unknown";
}

ChipResult<DataGroupPtr> DataGroupParser::parse(Bytes bytes) {
  // Has to come before the read of bytes[0]; the factory is then chosen before the bytes are moved
  // into it.
  if (bytes.empty()) return ChipReaderError::of(ChipReaderErrorKind::invalidTag);
  auto factory = classFor(bytes[0]);
  if (!factory) return factory.error();
  return (*factory)(std::move(bytes));
}

}  // namespace ardenlume
