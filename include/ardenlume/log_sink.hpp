#pragma once
// Where the kit's log lines go: standard output, unless the host routes them
// into its own logging with setLogSink.

#include <memory>
#include <string>

#include "ardenlume/export.hpp"
#include "ardenlume/log_level.hpp"

namespace ardenlume {

class ARDENLUME_EXPORT LogSink {
 public:
  virtual ~LogSink() = default;
  // One whole line, "<time> - <message>" without a line feed, of a line at
  // `level` that passed the threshold. Called from any of the kit's threads,
  // possibly at the same time.
  virtual void write(LogLevel level, const std::string& line) = 0;
};

// Sends every later line to `sink` (nullptr restores standard output) and
// returns the sink used until now.
ARDENLUME_EXPORT std::shared_ptr<LogSink> setLogSink(std::shared_ptr<LogSink> sink);

}  // namespace ardenlume
