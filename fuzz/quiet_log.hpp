#pragma once
// Fuzz targets keep the kit's log quiet: printing every line would be most of
// the work.

#include "ardenlume/ardenlume_configuration.hpp"

namespace ardenlume::fuzz {

inline void quietLog() {
  static const bool once = [] {
    ArdenlumeConfiguration().setLogLevel(LogLevel::release);
    return true;
  }();
  (void)once;
}

}  // namespace ardenlume::fuzz
