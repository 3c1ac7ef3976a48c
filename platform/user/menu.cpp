// Popup menus: built in code, shown as a modal prompt the responder
// answers.
#include "user/presenter_notice.h"

#include <w32/controls.h>
#include <w32/error.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace w32 {
namespace user {

namespace {

// Keeps popup menus as heap objects whose address serves as the handle, and shows one as a prompt
// that yields a single item id. A menu is entered in a shared, locked table, filled by appending
// items, tracked, and finally destroyed; each exported function that takes a handle checks it
// against that table. Tracking gets its answer from a presenter window, a scripted reply or the
// responder, and turns it into a return value or a WM_COMMAND post to the owner.
struct MenuItem {
  UINT flags = 0;
  UINT_PTR id = 0;
  std::wstring text;
};

struct Menu {
  std::vector<MenuItem> items;
};

// Live menus, so a stale or made-up handle is refused.
struct MenuTable {
  std::mutex lock;
  std::set<Menu*> menus;
};

MenuTable& Menus() {
  static MenuTable* table = new MenuTable();  // lives to process exit
  return *table;
}

// Only the pointer's value is compared with the table, so an unknown handle is not dereferenced.
Menu* Lookup(HMENU handle) {
  auto* menu = reinterpret_cast<Menu*>(handle);
  auto& t = Menus();
  std::lock_guard<std::mutex> lock(t.lock);
  return t.menus.count(menu) ? menu : nullptr;
}

bool Chooseable(const MenuItem& item) {
  return !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED));
}

}  // namespace

}  // namespace user
}  // namespace w32

using w32::user::Lookup;
using w32::user::Menus;

extern "C" {

HMENU CreatePopupMenu() {
  auto* menu = new w32::user::Menu;
  auto& t = Menus();
  std::lock_guard<std::mutex> lock(t.lock);
  t.menus.insert(menu);
  return reinterpret_cast<HMENU>(menu);
}

BOOL DestroyMenu(HMENU handle) {
  auto* menu = reinterpret_cast<w32::user::Menu*>(handle);
  auto& t = Menus();
  {
    // Erasing under the lock decides who deletes: a second destroy of the same handle finds
    // nothing and gets the error.
    std::lock_guard<std::mutex> lock(t.lock);
    if (!t.menus.erase(menu)) {
      SetLastError(ERROR_INVALID_MENU_HANDLE);
      return FALSE;
    }
  }
  delete menu;
  return TRUE;
}

BOOL IsMenu(HMENU handle) { return Lookup(handle) != nullptr; }

BOOL AppendMenuW(HMENU handle, UINT flags, UINT_PTR id, LPCWSTR text) {
  w32::user::Menu* menu = Lookup(handle);
  if (!menu) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  // A null text, and any text given with a separator, is stored as an empty string.
  menu->items.push_back(w32::user::MenuItem{flags, id, text && !(flags & MF_SEPARATOR) ? text : L""});
  return TRUE;
}

int GetMenuItemCount(HMENU handle) {
  w32::user::Menu* menu = Lookup(handle);
  return menu ? static_cast<int>(menu->items.size()) : -1;
}

BOOL TrackPopupMenu(HMENU handle, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  w32::user::Menu* menu = Lookup(handle);
  if (!menu || !IsWindow(owner)) {
    SetLastError(menu ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  w32::PromptRequest request;
  request.kind = L"PopupMenu";
  request.owner = owner;
  for (const auto& item : menu->items) {
    // Separators add no line: Open, separator, Exit become two lines of prompt text.
    if (item.flags & MF_SEPARATOR) continue;
    if (!request.text.empty()) request.text += L"\n";
    request.text += item.text;
  }
  request.defaultAnswer = 0;  // dismissed
  w32::PromptReply reply;
  bool scripted = false;
  // When this is false but scripted is set, reply is used as it was left by the call and the
  // responder is not asked.
  if (w32::user::ShowsThroughPresenter(request, &reply, &scripted)) {
    std::vector<w32::user::MenuEntry> entries;
    for (const auto& item : menu->items) entries.push_back(w32::user::MenuEntry{item.flags, item.id, item.text});
    reply.answer = static_cast<int>(w32::user::RunPopupMenuWindow(owner, POINT{x, y}, entries));
    w32::user::JournalReply(request, reply);
  } else if (!scripted) {
    reply = w32::AskResponder(request);
  }
  int answer = reply.answer;
  UINT_PTR chosen = 0;
  // An answer counts only if it names an item that can be chosen; the id of a grayed item leaves
  // chosen at 0, just as dismissal does.
  for (const auto& item : menu->items)
    if (answer != 0 && item.id == static_cast<UINT_PTR>(answer) && w32::user::Chooseable(item)) chosen = item.id;
  // With TPM_RETURNCMD the caller gets the id itself, 0 for no choice, and nothing is posted.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  if (chosen && !(flags & TPM_NONOTIFY))
    PostMessageW(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(chosen), 0), 0);
  return TRUE;
}

}  // extern "C"
