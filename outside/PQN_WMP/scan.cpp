// The scan entry points over the script.
#include "pqn_wmp.h"
#include "scan_script.h"
#include "script_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

namespace {

// One scan: from its first initialisation to its un-initialisation.
struct ScanState {
  pqn_wmp::ScanScript script;
  // Both counters include failed calls, since the script's failures are defined by call number.
  int initCalls = 0;
  int infoCalls = 0;
};

// Guards g_scan; each entry point holds it for its whole call, journal line included.
std::mutex g_mutex;
std::optional<ScanState> g_scan;

// Call with g_mutex held. Whichever entry point comes first starts the scan and reads the script;
// later edits to the script count only after an un-initialisation.
ScanState& CurrentScan() {
  if (!g_scan) g_scan = ScanState{pqn_wmp::ReadScanScript(pqn_wmp::ScriptPath()), 0, 0};
  return *g_scan;
}

}  // namespace

int WINAPI PQN_WMP_ScanDevice_Init(int mode) {
  std::lock_guard<std::mutex> lock(g_mutex);
  ScanState& scan = CurrentScan();
  int result = ++scan.initCalls <= scan.script.initFailures ? -1 : 0;
  pqn_wmp::Journal("PQN_WMP_ScanDevice_Init " + std::to_string(mode) + " -> " + std::to_string(result));
  return result;
}

int WINAPI PQN_WMP_Scan_GetDeviceInfo(PQN_WMP_DeviceInfo* info, int* count) {
  std::lock_guard<std::mutex> lock(g_mutex);
  ScanState& scan = CurrentScan();
  // Counted before the arguments are checked, so a call with a null pointer uses up a step too.
  // With info_failures=1 and empty_answers=1, call 1 answers -1, call 2 count 0, and call 3 the
  // devices.
  int call = ++scan.infoCalls;
  int result = 0;
  int found = 0;
  if (!info || !count || call <= scan.script.infoFailures) {
    result = -1;
  } else if (call > scan.script.infoFailures + scan.script.emptyAnswers) {
    found = static_cast<int>(scan.script.devices.size());
  }
  if (result == 0) {
    *count = found;
    // With nothing found, `info` keeps what the caller had in it.
    if (found > 0) {
      std::memset(info, 0, sizeof *info);
      const std::string& address = scan.script.devices.front();
      // Cut to the 20 bytes of the field; the memset above supplies the zeros after a shorter
      // address.
      std::memcpy(info->address, address.data(), std::min(address.size(), sizeof info->address));
    }
  }
  pqn_wmp::Journal("PQN_WMP_Scan_GetDeviceInfo -> " + std::to_string(result) +
                                                     " count " + std::to_string(found));
  return result;
}

#ifndef PQN_WMP_WITHOUT_UNINIT
void WINAPI PQN_WMP_ScanDevice_UnInit() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_scan.reset();
  pqn_wmp::Journal("PQN_WMP_ScanDevice_UnInit");
}
#endif
