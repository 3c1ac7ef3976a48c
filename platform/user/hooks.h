// Low-level keyboard and mouse hooks.
#pragma once

#include <w32/user.h>

namespace w32 {
namespace user {

// Runs the hook chain `id` for one event; a nonzero result means a hook
// swallowed the event. Each hook runs on the thread that installed it,
// while that thread pumps; a hook that does not answer within the time out
// is passed over.
LRESULT RunHookChain(int id, int code, WPARAM wParam, LPARAM lParam);
void RemoveHooksOfThread(DWORD tid);
// Whether a low-level hook is running on this thread now.
bool InLowLevelHook();

}  // namespace user
}  // namespace w32
