#pragma once
// Umbrella header of the Ardenlume identity-verification kit.

#include "ardenlume/ardenlume_configuration.hpp"
#include "ardenlume/ardenlume_error.hpp"
#include "ardenlume/barcode_data.hpp"
#include "ardenlume/biometric_result.hpp"
#include "ardenlume/document_result_type.hpp"
#include "ardenlume/electronic_result.hpp"
#include "ardenlume/enums.hpp"
#include "ardenlume/final_result.hpp"
#include "ardenlume/forgery_results.hpp"
#include "ardenlume/log_level.hpp"
#include "ardenlume/optical_result.hpp"
#include "ardenlume/platform/environment.hpp"
#include "ardenlume/platform/main_run_loop.hpp"
#include "ardenlume/scanner_configuration.hpp"
#include "ardenlume/scanner_type.hpp"
#include "ardenlume/url_representable.hpp"
