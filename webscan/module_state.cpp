/*
 * Holds the state that all control instances of the process share. Once flags guard the parts that
 * need setting up, so the workers' events exist before CompletionOf hands out a record, whichever
 * thread asks first.
 */
#include "module_state.h"

#include <w32/module.h>
#include <w32/sync.h>

#include <mutex>

namespace velmora {

CVelmoraScannerApp theApp;
char g_configPath[256] = {};
std::vector<std::wstring> g_deviceItems;
std::vector<std::wstring> g_passedIndexes;
std::wstring g_lastErrorText;

Completion& CompletionOf(WorkKind kind) {
  static Completion records[3];
  static std::once_flag once;
  std::call_once(once, [] {
    for (auto& r : records) r.signal = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  });
  return records[static_cast<int>(kind)];
}

w32::ModuleLife& ModuleLife() {
  static w32::ModuleLife life;
  return life;
}

void InitInstance() {
  static std::once_flag once;
  std::call_once(once, [] { theApp.moduleFolder = w32::ModuleFolderOf(&theApp); });
}

}  // namespace velmora
