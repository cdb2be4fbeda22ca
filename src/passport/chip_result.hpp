#pragma once
// A value or the chip reader's error, for the parsing steps of a chip read.

#include "ardenlume/result.hpp"
#include "passport/chip_reader_error.hpp"

namespace ardenlume {

template <typename T>
using ChipResult = Result<T, ChipReaderError>;
using ChipStatus = Result<void, ChipReaderError>;

}  // namespace ardenlume
