#pragma once
// The outcome of every asynchronous step inside the kit: a value or an
// ArdenlumeError. It is the kit's one result type under the name the
// asynchronous steps have always used.

#include "ardenlume/result.hpp"

namespace ardenlume {

template <typename T>
using ArdenlumeNetworkResult = Result<T>;

}  // namespace ardenlume
