/*
 * Creates the log on first use, and again if a line follows CloseScannerLog.
 */
#include "scanner_log.h"

namespace velmora {

namespace {
w32::DatedLog* g_log = nullptr;
}  // namespace

w32::DatedLog& ScannerLog() {
  if (!g_log) g_log = new w32::DatedLog("VelmoraScanner");
  return *g_log;
}

void CloseScannerLog() {
  delete g_log;
  g_log = nullptr;
}

}  // namespace velmora
