#include "ardenlume/barcode_scanner.hpp"

namespace ardenlume {

// No flow presents the barcode screen from here.
void BarcodeScanner::startScan(Completion /*completion*/) {}
void BarcodeScanner::stopScan(Completion /*completion*/) {}

}  // namespace ardenlume
