/*
 * A small client of the installed library that constructs a result and a configuration, swaps the
 * log sink, looks for a packaged resource and prints one line. It exits with 0 only when the
 * canceled error carries code -1 and the resource file is present.
 */
#include <ardenlume/ardenlume.hpp>
#include <ardenlume/log_sink.hpp>
#include <ardenlume/platform/files.hpp>
#include <ardenlume/result.hpp>

#include <filesystem>
#include <iostream>

namespace {

struct CountingSink final : ardenlume::LogSink {
  void write(ardenlume::LogLevel, const std::string&) override { ++lines; }
  int lines = 0;
};

// Both returns convert implicitly to Result, one from an error and one from a value; half(8) holds
// 4, so value_or does not fall back to -1.
ardenlume::Result<int> half(int value) {
  if (value % 2 != 0) return ardenlume::ArdenlumeError::message("odd");
  return value / 2;
}

}  // namespace

int main() {
  ardenlume::FinalResult result(ardenlume::ArdenlumeError::canceled());
  ardenlume::PassportScannerConfiguration config("https://drs.example", "kiosk", "Passport",
                                                  ardenlume::ScannerSource::camera,
                                                  ardenlume::PassportScanningType::optical);
  auto sink = std::make_shared<CountingSink>();
  auto previous = ardenlume::setLogSink(sink);
  // Puts back the sink that the first call returned.
  ardenlume::setLogSink(previous);
  // The kit's resources, found beside the installed library wherever it is.
  const auto resources = ardenlume::platform::LocalFileSystem().resourceDirectory();
  const bool found = std::filesystem::is_regular_file(resources / "approveDoc.png");
  std::cout << "ardenlume " << ardenlume::ardenlumeVersion << " " << result.errorCode << " "
            << config.url.appendPath("/drsVersion").asString() << " half " << half(8).value_or(-1)
            << (found ? " resources found" : " resources missing") << "\n";
  return result.errorCode == -1 && found ? 0 : 1;
}
