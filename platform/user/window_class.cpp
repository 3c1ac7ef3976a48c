// Window classes: RegisterClass(Ex)A/W, UnregisterClassA/W, GetClassInfo,
// GetClassName and the class data of windows.
#include "user/window_class.h"

#include "user/ansi_text.h"
#include "user/user_lock.h"
#include "user/window.h"

#include <w32/error.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <type_traits>

namespace w32 {
namespace user {

namespace {

// Keeps a process-wide list of window classes and answers registration, lookup and class data
// calls from it. The exported A and W functions share templates that check the arguments, turn
// names into wide text or an atom, take UserLock() and call the registry functions, which expect
// that lock to be held. Windows reach their class through a shared pointer in their record, so a
// change made through one window is seen by the others of that class. Names compare without regard
// to case, character by character.
bool SameName(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// The member initialisers run before the constructor body, so AddBuiltIn() can already draw atoms:
// "Static" gets 0xC000, "Button" 0xC001 and so on up to "#32770" with 0xC005.
struct Registry {
  std::vector<std::shared_ptr<WindowClass>> classes;
  ATOM nextAtom = 0xC000;
  std::vector<std::pair<std::wstring, ATOM>> atoms;  // one atom per name

  Registry() {
    AddBuiltIn(L"Static", CS_DBLCLKS | CS_PARENTDC, StaticWndProc, kStaticExtraBytes);
    AddBuiltIn(L"Button", CS_DBLCLKS | CS_PARENTDC, ButtonWndProc, 2 * sizeof(LONG_PTR));
    AddBuiltIn(L"ListBox", CS_DBLCLKS | CS_PARENTDC, ListBoxWndProc, sizeof(LONG_PTR));
    AddBuiltIn(L"SysListView32", CS_DBLCLKS, ListViewWndProc, sizeof(LONG_PTR));
    AddBuiltIn(L"Edit", CS_DBLCLKS | CS_PARENTDC, EditWndProc, kEditExtraBytes);
    AddBuiltIn(L"#32770", CS_DBLCLKS | CS_SAVEBITS, DialogWndProc, 32);
  }

  void AddBuiltIn(const wchar_t* name, UINT style, WNDPROC proc, int extra) {
    auto cls = std::make_shared<WindowClass>();
    cls->name = name;
    cls->style = style | CS_GLOBALCLASS;
    cls->proc = proc;
    cls->wndExtra = extra;
    cls->cursor = LoadCursorW(nullptr, IDC_ARROW);
    cls->builtIn = true;
    cls->atom = AtomOf(cls->name);
    classes.push_back(std::move(cls));
  }

  // Entries stay when a class is unregistered, so a name registered again gets its former atom.
  // Classes of the same name share one: a program's own "BUTTON" also gets 0xC001.
  ATOM AtomOf(const std::wstring& name) {
    for (auto& a : atoms)
      if (SameName(a.first, name)) return a.second;
    atoms.emplace_back(name, nextAtom);
    return nextAtom++;
  }
};

// Built on first use, which normally happens under UserLock(). The constructor calls LoadCursorW,
// so that function must not take UserLock() itself.
Registry& TheRegistry() {
  static Registry* registry = new Registry();  // lives to process exit
  return *registry;
}

}  // namespace

// Fills either the atom or the name. A null name counts as an atom of 0 and leaves the key empty,
// which matches no class because nameless classes are refused.
ClassKey ClassKeyOf(LPCWSTR name) {
  ClassKey key;
  if (IS_INTRESOURCE(name))
    key.atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
  else
    key.name = name;
  return key;
}

ClassKey ClassKeyOfAnsi(LPCSTR name) {
  ClassKey key;
  if (IS_INTRESOURCE(name))
    key.atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
  else
    key.name = AnsiToWide(name);
  return key;
}

bool ClassMatches(const WindowClass& cls, const ClassKey& key) {
  // Atom 0 means that the key holds a name. As same-named classes share an atom, a key of either
  // kind can match several classes, and the callers choose among them.
  return key.atom ? cls.atom == key.atom : SameName(cls.name, key.name);
}

ATOM RegisterWindowClass(WindowClass cls) {
  Registry& reg = TheRegistry();
  // Extra bytes are limited to 40960 for the class and the same for a window. The sign checks also
  // protect the conversion of clsExtra to size_t below.
  if (cls.name.empty() || !cls.proc || cls.clsExtra < 0 || cls.wndExtra < 0 ||
      cls.clsExtra > 40 * 1024 || cls.wndExtra > 40 * 1024) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const bool global = (cls.style & CS_GLOBALCLASS) != 0;
  for (auto& c : reg.classes) {
    // Built-in classes do not count as duplicates, so a program may register its own "Edit" beside
    // the built-in one.
    if (c->builtIn || !SameName(c->name, cls.name)) continue;
    // Two modules may each have a local class "Foo". Once both are there, a global "Foo" is
    // refused, and after a global one no module can add a local one.
    if (global || (c->style & CS_GLOBALCLASS) || c->instance == cls.instance) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  // The atom is drawn after the checks, so a refused registration does not use up a number.
  cls.atom = reg.AtomOf(cls.name);
  cls.extra.assign(static_cast<size_t>(cls.clsExtra), 0);
  auto entry = std::make_shared<WindowClass>(std::move(cls));
  reg.classes.push_back(entry);
  return entry->atom;
}

// The caller's own class ends the search at once; the rest are noted and ranked after the loop. If
// module A registers a local "Button", A finds its own, while module B gets the built-in one,
// which ranks before another module's local class. Among such foreign classes the one registered
// first wins.
std::shared_ptr<WindowClass> FindWindowClass(const ClassKey& key, HINSTANCE instance) {
  Registry& reg = TheRegistry();
  std::shared_ptr<WindowClass> global, builtIn, other;
  for (auto& c : reg.classes) {
    if (!ClassMatches(*c, key)) continue;
    if (c->builtIn) {
      builtIn = c;
    } else if (c->style & CS_GLOBALCLASS) {
      global = c;
    } else if (c->instance == instance) {
      return c;
    } else if (!other) {
      other = c;
    }
  }
  // A module handle is easily mixed up in ported code (the program's
  // instance against a library's); a class that only one module registered
  // is still found under another.
  if (global) return global;
  if (builtIn) return builtIn;
  return other;
}

// Follows the leniency of FindWindowClass(): a class of this instance or a global one ends the
// search, else the first match from another module is taken. Built-in classes are passed over, so
// naming one gives ERROR_CLASS_DOES_NOT_EXIST.
BOOL UnregisterWindowClass(const ClassKey& key, HINSTANCE instance) {
  Registry& reg = TheRegistry();
  auto pick = reg.classes.end();
  for (auto it = reg.classes.begin(); it != reg.classes.end(); ++it) {
    const WindowClass& c = **it;
    if (c.builtIn || !ClassMatches(c, key)) continue;
    if (c.instance == instance || (c.style & CS_GLOBALCLASS)) {
      pick = it;
      break;
    }
    if (pick == reg.classes.end()) pick = it;
  }
  if (pick == reg.classes.end()) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // A class with live windows stays registered, since they still depend on it.
  if ((*pick)->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  // Drops the registry's reference; a holder of the shared pointer keeps the record alive.
  reg.classes.erase(pick);
  return TRUE;
}

namespace {

// These overloads let one template serve the A and W structures: the type of the name pointer
// selects the conversion.
std::wstring TextOf(LPCSTR text) { return AnsiToWide(text); }
std::wstring TextOf(LPCWSTR text) { return text; }
ClassKey KeyOf(LPCSTR name) { return ClassKeyOfAnsi(name); }
ClassKey KeyOf(LPCWSTR name) { return ClassKeyOf(name); }

// A class record from WNDCLASS(EX)A/W; wide names make a Unicode class.
template <class Class>
WindowClass FromClass(const Class& c) {
  WindowClass cls;
  cls.name = TextOf(c.lpszClassName);
  cls.style = c.style;
  cls.proc = c.lpfnWndProc;
  // decltype of a member gives its declared type, so the W structures yield true here and the A
  // structures false.
  cls.unicode = std::is_same<decltype(c.lpszClassName), LPCWSTR>::value;
  cls.clsExtra = c.cbClsExtra;
  cls.wndExtra = c.cbWndExtra;
  cls.instance = c.hInstance;
  cls.icon = c.hIcon;
  cls.cursor = c.hCursor;
  cls.background = c.hbrBackground;
  // A menu given as a resource number is not a pointer to text and must not be read; menuName then
  // stays empty.
  if (c.lpszMenuName && !IS_INTRESOURCE(c.lpszMenuName)) cls.menuName = TextOf(c.lpszMenuName);
  return cls;
}

// Classes are registered by name; registering under a bare atom is not
// supported.
bool NameUsable(const void* name) { return name && !IS_INTRESOURCE(name); }

// The record arrives complete, so text conversion is done before the lock is taken.
ATOM Register(WindowClass cls) {
  std::lock_guard<std::mutex> lock(UserLock());
  return RegisterWindowClass(std::move(cls));
}

template <class Class>
ATOM RegisterFrom(const Class* c) {
  if (!c || !NameUsable(c->lpszClassName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Register(FromClass(*c));
}

template <class ClassEx>
ATOM RegisterFromEx(const ClassEx* c) {
  // The caller must set cbSize to the exact size of the structure, or the call fails before other
  // fields are read.
  if (!c || c->cbSize != sizeof(ClassEx) || !NameUsable(c->lpszClassName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WindowClass cls = FromClass(*c);
  cls.iconSmall = c->hIconSm;
  return Register(std::move(cls));
}

// For WNDCLASSEXW this plain function is preferred to the template below, which does nothing for
// the structures that have no small icon.
void CopySmallIcon(const WindowClass& cls, WNDCLASSEXW* out) { out->hIconSm = cls.iconSmall; }
template <class Class>
void CopySmallIcon(const WindowClass&, Class*) {}

// GetClassInfo(Ex)A/W: the class's fields, no menu name, the name asked
// for; the class atom, or FALSE.
template <class Char, class Class>
BOOL ClassInfoOf(HINSTANCE instance, const Char* name, Class* out) {
  if (!name || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(UserLock());
  // Unlike registration, this accepts an atom as the name. The class found may belong to another
  // module, in which case hInstance reports that module and not the one asked for.
  auto cls = FindWindowClass(KeyOf(name), instance);
  if (!cls) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  out->style = cls->style;
  out->lpfnWndProc = cls->proc;
  out->cbClsExtra = cls->clsExtra;
  out->cbWndExtra = cls->wndExtra;
  out->hInstance = cls->instance;
  out->hIcon = cls->icon;
  out->hCursor = cls->cursor;
  out->hbrBackground = cls->background;
  out->lpszMenuName = nullptr;
  // The caller's own pointer goes back, not a copy, so it is valid as long as the caller's string
  // is.
  out->lpszClassName = name;
  CopySmallIcon(*cls, out);
  return cls->atom;
}

template <class Char>
BOOL UnregisterByName(const Char* name, HINSTANCE instance) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(UserLock());
  return UnregisterWindowClass(KeyOf(name), instance);
}

// Needs UserLock(). Null means that there is no such window, with the last error already set.
std::shared_ptr<WindowClass> ClassOfWindow(HWND hwnd) {
  auto win = LookupWindowLockedOrFail(hwnd);
  if (!win) return nullptr;
  return win->cls;
}

// GetClassNameA/W: the name cut to the buffer, terminated; its length.
template <class Char>
int ClassNameOf(HWND hwnd, Char* buffer, int count) {
  if (!buffer || count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The name is copied under the lock and converted after it is released.
  std::wstring name;
  {
    std::lock_guard<std::mutex> lock(UserLock());
    auto cls = ClassOfWindow(hwnd);
    if (!cls) return 0;
    name = cls->name;
  }
  std::basic_string<Char> text;
  // The branch must be chosen at compile time, as a wide string cannot be moved into a narrow one.
  if constexpr (std::is_same<Char, char>::value)
    text = WideToAnsi(name);
  else
    text = std::move(name);
  // One place is kept for the terminator: "Button" with a count of 5 gives "Butt" and returns 4.
  // Cutting the name is not an error.
  size_t n = std::min(text.size(), static_cast<size_t>(count - 1));
  std::copy(text.begin(), text.begin() + n, buffer);
  buffer[n] = Char();
  return static_cast<int>(n);
}

// Bytes `index` on of the class's extra bytes, or null when a LONG_PTR
// does not fit there.
uint8_t* ClassExtraAt(WindowClass& cls, int index) {
  // The sign is tested first because -8 as size_t plus 8 would wrap to 0 and pass. With 16 extra
  // bytes and an 8-byte LONG_PTR, index 8 fits and 9 does not.
  if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > cls.extra.size()) return nullptr;
  return cls.extra.data() + index;
}

}  // namespace

}  // namespace user
}  // namespace w32

using namespace w32::user;

extern "C" {

// The structure type selects the template instance, and with it the text conversion and the
// class's unicode flag.
ATOM RegisterClassA(const WNDCLASSA* c) { return RegisterFrom(c); }
ATOM RegisterClassW(const WNDCLASSW* c) { return RegisterFrom(c); }
ATOM RegisterClassExA(const WNDCLASSEXA* c) { return RegisterFromEx(c); }
ATOM RegisterClassExW(const WNDCLASSEXW* c) { return RegisterFromEx(c); }

BOOL UnregisterClassA(LPCSTR name, HINSTANCE instance) { return UnregisterByName(name, instance); }
BOOL UnregisterClassW(LPCWSTR name, HINSTANCE instance) { return UnregisterByName(name, instance); }

BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR name, WNDCLASSEXW* out) {
  return ClassInfoOf(instance, name, out);
}
BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR name, WNDCLASSW* out) {
  return ClassInfoOf(instance, name, out);
}
BOOL GetClassInfoA(HINSTANCE instance, LPCSTR name, WNDCLASSA* out) {
  return ClassInfoOf(instance, name, out);
}

int GetClassNameW(HWND hwnd, LPWSTR buffer, int count) { return ClassNameOf(hwnd, buffer, count); }
int GetClassNameA(HWND hwnd, LPSTR buffer, int count) { return ClassNameOf(hwnd, buffer, count); }

// The named indexes are negative and handled by the switch; an index from 0 up is a byte offset
// into the class's extra bytes. A stored 0 looks like a failure, but the last error is set only
// for the failure.
ULONG_PTR GetClassLongPtrW(HWND hwnd, int index) {
  std::lock_guard<std::mutex> lock(UserLock());
  auto cls = ClassOfWindow(hwnd);
  if (!cls) return 0;
  switch (index) {
    case GCL_STYLE: return cls->style;
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(cls->proc);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(cls->cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(cls->icon);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(cls->background);
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(cls->wndExtra);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(cls->clsExtra);
    default: break;
  }
  if (const uint8_t* at = ClassExtraAt(*cls, index)) {
    LONG_PTR v;
    // Copied bytewise because the offset need not be aligned for a LONG_PTR.
    std::copy_n(at, sizeof(v), reinterpret_cast<uint8_t*>(&v));
    return static_cast<ULONG_PTR>(v);
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

// Returns the former value. A new procedure is stored in the class alone; existing windows keep
// the one in their own record.
ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  std::lock_guard<std::mutex> lock(UserLock());
  auto cls = ClassOfWindow(hwnd);
  if (!cls) return 0;
  ULONG_PTR old = 0;
  switch (index) {
    case GCL_STYLE:
      old = cls->style;
      cls->style = static_cast<UINT>(value);
      return old;
    case GCLP_WNDPROC:
      old = reinterpret_cast<ULONG_PTR>(cls->proc);
      cls->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GCLP_HCURSOR:
      old = reinterpret_cast<ULONG_PTR>(cls->cursor);
      cls->cursor = reinterpret_cast<HCURSOR>(value);
      return old;
    case GCLP_HICON:
      old = reinterpret_cast<ULONG_PTR>(cls->icon);
      cls->icon = reinterpret_cast<HICON>(value);
      return old;
    case GCLP_HBRBACKGROUND:
      old = reinterpret_cast<ULONG_PTR>(cls->background);
      cls->background = reinterpret_cast<HBRUSH>(value);
      return old;
    // The two extra-byte sizes have no case here, so they can be read but not set: their negative
    // indexes fail the range check and end in ERROR_INVALID_INDEX.
    default: break;
  }
  if (uint8_t* at = ClassExtraAt(*cls, index)) {
    LONG_PTR v;
    // The old value is read before the new one overwrites the same bytes.
    std::copy_n(at, sizeof(v), reinterpret_cast<uint8_t*>(&v));
    std::copy_n(reinterpret_cast<const uint8_t*>(&value), sizeof(value), at);
    return static_cast<ULONG_PTR>(v);
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

}  // extern "C"
