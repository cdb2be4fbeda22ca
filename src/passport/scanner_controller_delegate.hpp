#pragma once
// How a document flow hands its one result to the entry object that made it.

#include <memory>

#include "public/ardenlume_result.hpp"

namespace ardenlume {

class DocumentScannerController;

class ScannerControllerDelegate {
 public:
  virtual ~ScannerControllerDelegate() = default;
  virtual void scannerControllerDidComplete(DocumentScannerController& controller,
                                            std::shared_ptr<ArdenlumeResult> result) = 0;
};

}  // namespace ardenlume
