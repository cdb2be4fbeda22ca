#pragma once
// Small builders of chip bytes for the passport tests.

#include "devkit/chip_file_id.hpp"
#include "devkit/der_writer.hpp"
#include "passport/chip_bytes.hpp"

namespace ardenlume::testing {

using devkit::textBytes;
using devkit::tlv;

inline DataGroupId fileIdOf(const Bytes& bytes) { return devkit::chipFileIdOf(bytes); }

inline Bytes concat(std::initializer_list<Bytes> parts) { return devkit::concatBytes(parts); }

}  // namespace ardenlume::testing
