#include <ardenlume/ardenlume.hpp>

#include <iostream>

int main() {
  ardenlume::FinalResult result(ardenlume::ArdenlumeError::canceled());
  ardenlume::PassportScannerConfiguration config("https://drs.example", "kiosk", "Passport",
                                                  ardenlume::ScannerSource::camera,
                                                  ardenlume::PassportScanningType::optical);
  std::cout << "ardenlume " << ardenlume::ardenlumeVersion << " " << result.errorCode << " "
            << config.url.appendPath("/drsVersion").asString() << "\n";
  return result.errorCode == -1 ? 0 : 1;
}
