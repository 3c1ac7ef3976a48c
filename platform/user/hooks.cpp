// Hooks: SetWindowsHookExA/W, UnhookWindowsHookEx, CallNextHookEx for the
// low-level keyboard (WH_KEYBOARD_LL) and mouse (WH_MOUSE_LL) hooks.
// Hooks are process-wide, newest first, and each runs on its installing
// thread.
#include "user/hooks.h"

#include "user/messaging.h"

#include <w32/error.h>
#include <w32/sync.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace w32 {
namespace user {

namespace {

// How long an event waits for a hook on another thread before passing it
// over, as Windows' LowLevelHooksTimeout.
constexpr DWORD kHookTimeoutMs = 2000;

struct Hook {
  HHOOK handle;
  int id;
  HOOKPROC proc;
  DWORD tid;
  std::shared_ptr<MessageQueue> queue;
};

struct Hooks {
  std::mutex lock;
  std::vector<std::shared_ptr<Hook>> chain;  // newest first
  uintptr_t next = 0x30000;
};

Hooks& TheHooks() {
  static Hooks* hooks = new Hooks();  // lives to process exit
  return *hooks;
}

// The hooks running on this thread, innermost last, for CallNextHookEx.
thread_local std::vector<const Hook*> t_running;

bool Supported(int id) { return id == WH_KEYBOARD_LL || id == WH_MOUSE_LL; }

std::vector<std::shared_ptr<Hook>> ChainOf(int id) {
  Hooks& h = TheHooks();
  std::lock_guard<std::mutex> lock(h.lock);
  std::vector<std::shared_ptr<Hook>> out;
  for (auto& hk : h.chain)
    if (hk->id == id) out.push_back(hk);
  return out;
}

LRESULT CallOnThisThread(const std::shared_ptr<Hook>& hook, int code, WPARAM w, LPARAM l) {
  t_running.push_back(hook.get());
  LRESULT r = hook->proc(code, w, l);
  t_running.pop_back();
  return r;
}

// Runs the chain from the hook after `after` (null: from the start).
LRESULT RunFrom(int id, const Hook* after, int code, WPARAM w, LPARAM l) {
  auto chain = ChainOf(id);
  size_t i = 0;
  if (after) {
    auto it = std::find_if(chain.begin(), chain.end(),
                           [&](const std::shared_ptr<Hook>& h) { return h.get() == after; });
    if (it == chain.end()) return 0;
    i = static_cast<size_t>(it - chain.begin()) + 1;
  }
  for (; i < chain.size(); ++i) {
    const auto& hook = chain[i];
    if (hook->tid == GetCurrentThreadId()) return CallOnThisThread(hook, code, w, l);
    LRESULT r = 0;
    if (RunOnThread(hook->queue, [hook, code, w, l] { return CallOnThisThread(hook, code, w, l); },
                    kHookTimeoutMs, &r))
      return r;
  }
  return 0;
}

}  // namespace

bool InLowLevelHook() { return !t_running.empty(); }

LRESULT RunHookChain(int id, int code, WPARAM wParam, LPARAM lParam) {
  return RunFrom(id, nullptr, code, wParam, lParam);
}

void RemoveHooksOfThread(DWORD tid) {
  Hooks& h = TheHooks();
  std::lock_guard<std::mutex> lock(h.lock);
  h.chain.erase(std::remove_if(h.chain.begin(), h.chain.end(),
                               [&](const std::shared_ptr<Hook>& hk) { return hk->tid == tid; }),
                h.chain.end());
}

}  // namespace user
}  // namespace w32

using namespace w32::user;

extern "C" {

HHOOK SetWindowsHookExW(int id, HOOKPROC proc, HINSTANCE, DWORD threadId) {
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!Supported(id)) {
    SetLastError(id >= -1 && id <= 14 ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HOOK_FILTER);
    return nullptr;
  }
  if (threadId != 0) {
    // Low-level hooks are always global.
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  UserThread& me = UserThread::Current();
  Hooks& h = TheHooks();
  std::lock_guard<std::mutex> lock(h.lock);
  auto hook = std::make_shared<Hook>();
  h.next += 4;
  hook->handle = reinterpret_cast<HHOOK>(h.next);
  hook->id = id;
  hook->proc = proc;
  hook->tid = me.tid();
  hook->queue = me.queue();
  h.chain.insert(h.chain.begin(), hook);
  return hook->handle;
}

HHOOK SetWindowsHookExA(int id, HOOKPROC proc, HINSTANCE module, DWORD threadId) {
  return SetWindowsHookExW(id, proc, module, threadId);
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  Hooks& h = TheHooks();
  std::lock_guard<std::mutex> lock(h.lock);
  for (auto it = h.chain.begin(); it != h.chain.end(); ++it) {
    if ((*it)->handle == hook) {
      h.chain.erase(it);
      return TRUE;
    }
  }
  SetLastError(ERROR_INVALID_HOOK_HANDLE);
  return FALSE;
}

// The hook handle names where the chain goes on; when it is stale (the
// hook removed itself) the hook running on this thread does.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  const Hook* current = nullptr;
  int id = 0;
  {
    Hooks& h = TheHooks();
    std::lock_guard<std::mutex> lock(h.lock);
    for (auto& hk : h.chain)
      if (hk->handle == hook) {
        current = hk.get();
        id = hk->id;
      }
  }
  if (!current) {
    if (t_running.empty()) return 0;
    current = t_running.back();
    id = current->id;
  }
  return RunFrom(id, current, code, wParam, lParam);
}

}  // extern "C"
