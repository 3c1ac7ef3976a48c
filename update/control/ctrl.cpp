/*
 * Exposes the update functions to a scripting page as a COM control. A call arrives in CallMethod
 * by dispatch id, is forwarded with the client folder to the plain functions, and the outcome goes
 * back in a VARIANT. Detection also runs a worker thread and ends with the EndUpdate event. The
 * folder is worked out once for the module, and that same first use sets the configuration path
 * the later calls rely on.
 */
#include "ctrl.h"

#include "methods.h"
#include "property_page.h"
#include "script_arrays.h"
#include "service_step.h"
#include "staging.h"
#include "update_ids.h"
#include "update_log.h"

#include <w32/module.h>
#include <w32/handle.h>
#include <w32/sync.h>
#include <w32/unicode.h>
#include <w32/user.h>

#include <atomic>
#include <thread>

namespace velmora_update {
namespace {

constexpr char kLogSource[] = "VelmoraUpdateCtrl";

const w32::DispatchTable& Methods() {
  // The first column is the dispatch id that CallMethod switches on, so a new row here needs a
  // matching case there.
  static const w32::DispatchTable table(DIID__DVelmoraUpdate, L"_DVelmoraUpdate", {
      {-552, L"AboutBox", VT_EMPTY, {}, {}, L"method AboutBox"},
      {1, L"VM_GetVersion", VT_VARIANT, {}, {}, L"method VM_GetVersion"},
      {2, L"VM_GetAreaCode", VT_VARIANT, {}, {}, L"method VM_GetAreaCode"},
      {3, L"VM_StartUpdate", VT_I4, {}, {}, L"method VM_StartUpdate"},
      {4, L"VM_DetectUpdate", VT_I4, {}, {}, L"method VM_DetectUpdate"},
      {5, L"VM_SetDownloadUrl", VT_I4, {VT_DISPATCH, VT_I4}, {L"TypeName", L"Count"}, L"method VM_SetDownloadUrl"},
      {6, L"VM_DoFileBack", VT_I4, {}, {}, L"method VM_DoFileBack"},
  });
  return table;
}

const w32::DispatchTable& Events() {
  static const w32::DispatchTable table(DIID__DVelmoraUpdateEvents, L"_DVelmoraUpdateEvents", {
      {kEndUpdate, L"EndUpdate", VT_EMPTY, {VT_I4}, {L"type"}, L"event EndUpdate"},
  });
  return table;
}

w32::ControlClass MakeClass() {
  w32::ControlClass c;
  c.clsid = CLSID_VelmoraUpdate;
  c.progId = kProgId;
  c.typeName = kTypeName;
  c.typeLib = LIBID_VelmoraUpdateLib;
  c.typeLibMajor = 1;
  c.typeLibMinor = 0;
  c.typeLibHelp = kTypeLibHelp;
  c.miscStatus = kMiscStatus;
  c.windowClass = L"VelmoraUpdateCtrl";
  // The class keeps only pointers to the two tables. They are function-local statics, so they are
  // built on first use and outlive the controls that refer to them.
  c.methods = &Methods();
  c.events = &Events();
  return c;
}

void Long(VARIANT* result, LONG value) {
  // A caller that ignores the return value may pass no result. Otherwise the old content is
  // cleared first, so that a string or object held there is released.
  if (!result) return;
  VariantClear(result);
  result->vt = VT_I4;
  result->lVal = value;
}

int g_anchor;  // an address inside this module, for its own path

}  // namespace

w32::ModuleLife& ModuleLife() {
  static w32::ModuleLife life;
  return life;
}

const std::string& ClientFolder() {
  // The initialiser runs once even with concurrent callers, so StartModule is called a single
  // time, before anyone receives the folder.
  static const std::string dir = [] {
    std::string folder = w32::WideToUtf8(w32::ModuleFolderOf(&g_anchor));
    StartModule(folder);
    return folder;
  }();
  return dir;
}

const w32::ControlClass& CVelmoraUpdateCtrl::Class() {
  static const w32::ControlClass cls = MakeClass();
  return cls;
}

// ClientFolder is called for its side effect: DetectUpdate reads the store without naming a path,
// so the path must be set before a method can run.
CVelmoraUpdateCtrl::CVelmoraUpdateCtrl() : ActiveControl(Class(), ModuleLife()) { ClientFolder(); }

LONG CVelmoraUpdateCtrl::DetectUpdate() {
  ULOG("enter VM_DetectUpdate");
  // One detection at a time in a process.
  static std::atomic<bool> running{false};
  // The pump below can dispatch another script call into this method. That nested call, or one
  // from another thread, finds the flag set and returns -1 without firing an event.
  if (running.exchange(true)) return -1;
  struct Shared {
    std::atomic<int> result{3};
    std::atomic<bool> done{false};
    HANDLE signal = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~Shared() { CloseHandle(signal); }
  };
  // Both objects are captured by value in the thread. The caller may see `done` and return before
  // the worker reaches SetEvent, so the worker's own reference keeps the event handle open, and
  // `hold` covers the module for as long as its code runs.
  auto shared = std::make_shared<Shared>();
  auto hold = std::make_shared<w32::ModuleHold>(moduleLife());
  try {
    std::thread([shared, hold] {
      // The result is stored before `done`, so whoever sees `done` set also reads the final
      // result.
      shared->result = RunDetectWorker(DetectClock::System());
      shared->done = true;
      SetEvent(shared->signal);
    }).detach();
  } catch (...) {
    // Without this reset a thread that failed to start would block detection for the rest of the
    // process.
    running = false;
    return -1;
  }
  while (!shared->done) {
    MSG msg;
    // Messages are pumped while waiting so that the page's window keeps responding during a
    // detection of ten seconds or more.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (shared->done) break;
    // The event is manual-reset, so a signal given between the check above and this wait is not
    // lost.
    MsgWaitForMultipleObjects(1, &shared->signal, FALSE, INFINITE, QS_ALLINPUT);
  }
  // Cleared before the event fires, so a handler of EndUpdate can start the next detection.
  running = false;
  FireEvent(kEndUpdate, static_cast<LONG>(shared->result));
  ULOG("leave VM_DetectUpdate");
  return 0;
}

HRESULT CVelmoraUpdateCtrl::OnProperties(HWND parent) {
  CVelmoraUpdatePropPage page;
  return page.DoModal(parent) < 0 ? E_FAIL : S_OK;
}

HRESULT CVelmoraUpdateCtrl::CallMethod(const w32::DispatchEntry& e, VARIANT* args, VARIANT* result) {
  const std::string& dir = ClientFolder();
  switch (e.id) {
    case -552:
      MessageBoxW(window(), L"VelmoraUpdate Control, Version 1.0", L"About VelmoraUpdate Control", MB_OK);
      return S_OK;
    case 1:
      return velmora::MakeStringArray({w32::Utf8ToWide(GetVersion(dir))}, result);
    case 2:
      return velmora::MakeStringArray({w32::Utf8ToWide(GetAreaCode(dir))}, result);
    case 3:
      Long(result, StartUpdate(dir, InstallAndStartService));
      return S_OK;
    case 4:
      Long(result, DetectUpdate());
      return S_OK;
    case 5: {
      std::vector<std::string> urls;
      // The union members are read without looking at `vt`, so this depends on the arguments
      // having the order and types declared in Methods().
      for (const std::wstring& text : velmora::ReadScriptArray(args[0].pdispVal, args[1].lVal))
        urls.push_back(w32::WideToUtf8(text));
      Long(result, SetDownloadUrl(dir, urls));
      return S_OK;
    }
    case 6:
      Long(result, DoFileBack(dir));
      return S_OK;
  }
  return DISP_E_MEMBERNOTFOUND;
}

}  // namespace velmora_update
