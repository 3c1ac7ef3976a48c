#include "scanner_log.h"

namespace velmora {

w32::DatedLog& ScannerLog() {
  static w32::DatedLog* log = new w32::DatedLog("VelmoraScanner");  // used until unload
  return *log;
}

}  // namespace velmora
