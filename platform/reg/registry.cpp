// The advapi32 registry calls over the hive files.
#include "reg/hive_store.h"

#include <w32/error.h>
#include <w32/reg.h>

#include <cstring>
#include <map>
#include <mutex>

namespace w32 {
namespace reg {
namespace {

// kClassesRoot has no hive of its own; PlacesOf maps it onto the other two.
enum class Root { kLocalMachine, kCurrentUser, kClassesRoot };

// What a handle stands for: a path, not a pointer into a hive. Each call looks the path up again,
// so a handle outlives the deletion of its key and the calls on it must cope with a missing one.
struct OpenKey {
  Root root;
  std::wstring path;
};

const wchar_t kClasses[] = L"Software\\Classes";

// Hands out numbers as handles and maps them back to paths. Its mutex covers only the table and is
// released before a hive is touched, which is why Find copies the entry out instead of returning a
// pointer.
class HandleTable {
 public:
  static HandleTable& Instance() {
    static HandleTable* table = new HandleTable();  // lives to process exit
    return *table;
  }
  HKEY Add(OpenKey key) {
    std::lock_guard<std::mutex> g(m_);
    ULONG_PTR id = next_++;
    keys_[id] = std::move(key);
    return reinterpret_cast<HKEY>(id);
  }
  bool Find(HKEY key, OpenKey* out) {
    auto id = reinterpret_cast<ULONG_PTR>(key);
    // Predefined handles are answered without the table, so they need no opening. A null or closed
    // handle falls through to the lookup and fails there.
    switch (id) {
      case 0x80000000u: *out = {Root::kClassesRoot, L""}; return true;
      case 0x80000001u: *out = {Root::kCurrentUser, L""}; return true;
      case 0x80000002u: *out = {Root::kLocalMachine, L""}; return true;
      default: break;
    }
    std::lock_guard<std::mutex> g(m_);
    auto it = keys_.find(id);
    if (it == keys_.end()) return false;
    *out = it->second;
    return true;
  }
  bool Remove(HKEY key) {
    std::lock_guard<std::mutex> g(m_);
    return keys_.erase(reinterpret_cast<ULONG_PTR>(key)) != 0;
  }

 private:
  std::mutex m_;
  // Numbers only count up, so a closed handle does not soon come to mean another key.
  ULONG_PTR next_ = 0x1000;
  std::map<ULONG_PTR, OpenKey> keys_;
};

// Expects `a` to be normalised already and cleans only `b`: "A" and "\b\" give "A\b". A null or
// empty `b` names the key `a` itself.
std::wstring Join(const std::wstring& a, LPCWSTR b) {
  std::wstring tail = b ? NormalisePath(b) : std::wstring();
  if (a.empty()) return tail;
  if (tail.empty()) return a;
  return a + L"\\" + tail;
}

// The places a key of `root` lives, in lookup order.
struct Place {
  HiveId hive;
  std::wstring path;
};
// HKCR\.txt becomes Software\Classes\.txt in HKCU and then the same path in HKLM. Readers take the
// first hit, so a user's entry hides the machine's.
std::vector<Place> PlacesOf(Root root, const std::wstring& path) {
  auto under = [&](const std::wstring& p) { return Join(kClasses, p.c_str()); };
  switch (root) {
    case Root::kLocalMachine: return {{HiveId::kLocalMachine, path}};
    case Root::kCurrentUser: return {{HiveId::kCurrentUser, path}};
    case Root::kClassesRoot:
      return {{HiveId::kCurrentUser, under(path)}, {HiveId::kLocalMachine, under(path)}};
  }
  return {};
}

// The answer comes out through the captured flag. The hive lock is gone on return, so the key may
// appear or vanish before the caller acts on it.
bool KeyIn(const Place& place) {
  bool found = false;
  WithHive(place.hive, false, [&](Hive& h) {
    found = h.HasKey(place.path);
    return ERROR_SUCCESS;
  });
  return found;
}

// Where a change to an HKCR key goes: HKCU when the key is there, else HKLM.
Place WritePlace(Root root, const std::wstring& path) {
  auto places = PlacesOf(root, path);
  if (places.size() > 1 && !KeyIn(places[0])) return places[1];
  return places[0];
}

bool Exists(Root root, const std::wstring& path) {
  for (const auto& p : PlacesOf(root, path))
    if (KeyIn(p)) return true;
  return false;
}

}  // namespace
}  // namespace reg
}  // namespace w32

using namespace w32::reg;

extern "C" {

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, void*,
                        PHKEY result, LPDWORD disposition) {
  OpenKey base;
  if (!result) return ERROR_INVALID_PARAMETER;
  if (!HandleTable::Instance().Find(key, &base)) return ERROR_INVALID_HANDLE;
  // The options, class, access and security arguments have no name and no effect.
  OpenKey opened{base.root, Join(base.path, subKey)};
  bool created = false;
  if (!Exists(opened.root, opened.path)) {
    // Reached only when the key is in none of its places, so a new HKCR key goes to HKLM.
    Place place = WritePlace(opened.root, opened.path);
    LONG rc = WithHive(place.hive, true, [&](Hive& h) {
      // CreateKey decides under the lock. If another process made the key after the Exists test,
      // this gives false and the caller is told the key was opened, not created.
      created = h.CreateKey(place.path);
      return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS) return rc;
  }
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = HandleTable::Instance().Add(std::move(opened));
  return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyW(HKEY key, LPCWSTR subKey, PHKEY result) {
  return RegCreateKeyExW(key, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, result, nullptr);
}

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
  OpenKey base;
  if (!result) return ERROR_INVALID_PARAMETER;
  if (!HandleTable::Instance().Find(key, &base)) return ERROR_INVALID_HANDLE;
  OpenKey opened{base.root, Join(base.path, subKey)};
  // A root opens even when its hive file, or Software\Classes for HKCR, does not exist yet.
  if (!opened.path.empty() && !Exists(opened.root, opened.path)) return ERROR_FILE_NOT_FOUND;
  *result = HandleTable::Instance().Add(std::move(opened));
  return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
  OpenKey k;
  // Closing a predefined key succeeds and changes nothing; closing an ordinary handle twice gives
  // ERROR_INVALID_HANDLE.
  if (!HandleTable::Instance().Find(key, &k)) return ERROR_INVALID_HANDLE;
  HandleTable::Instance().Remove(key);  // predefined keys are not in the table
  return ERROR_SUCCESS;
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  OpenKey k;
  if (!HandleTable::Instance().Find(key, &k)) return ERROR_INVALID_HANDLE;
  // Null data with size 0 is allowed and stores an empty value.
  if (!data && size) return ERROR_INVALID_PARAMETER;
  Value v;
  // A null name means the key's default value, stored under the empty name.
  v.name = name ? name : L"";
  v.type = type;
  if (data) v.data.assign(data, data + size);
  // Other types, REG_MULTI_SZ among them, are stored byte for byte.
  if ((type == REG_SZ || type == REG_EXPAND_SZ)) {
    // Strings are kept with exactly one terminating NUL.
    while (v.data.size() % sizeof(wchar_t)) v.data.pop_back();
    // The size test comes first, so the last character is read only when there is one. "ab" sent
    // without its NUL gains one; empty data becomes a single NUL.
    if (v.data.size() < sizeof(wchar_t) ||
        reinterpret_cast<const wchar_t*>(v.data.data())[v.data.size() / sizeof(wchar_t) - 1] != 0)
      v.data.insert(v.data.end(), sizeof(wchar_t), 0);
  }
  // For HKCR this matches the lookup order of RegQueryValueExW: a key present in HKCU is written
  // there, where it is read first, and otherwise HKCU has nothing to hide the HKLM value.
  Place place = WritePlace(k.root, k.path);
  return WithHive(place.hive, true, [&](Hive& h) {
    if (!h.HasKey(place.path)) {
      // The key may have been deleted since it was opened, and is then made again. HKCR itself has
      // an empty k.path, yet its Software\Classes key can be missing too.
      if (!k.path.empty() || k.root == Root::kClassesRoot) h.CreateKey(place.path);
    }
    return h.SetValue(place.path, v) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data,
                         LPDWORD size) {
  OpenKey k;
  if (!HandleTable::Instance().Find(key, &k)) return ERROR_INVALID_HANDLE;
  if (data && !size) return ERROR_INVALID_PARAMETER;
  Value found;
  bool have = false;
  for (const auto& place : PlacesOf(k.root, k.path)) {
    WithHive(place.hive, false, [&](Hive& h) {
      if (const Value* v = h.FindValue(place.path, name ? name : L"")) {
        // Copied because the hive, and the value in it, are gone once WithHive returns.
        found = *v;
        have = true;
      }
      return ERROR_SUCCESS;
    });
    // The fallback works per value: an HKCU key that lacks this name still lets the HKLM value
    // through.
    if (have) break;
  }
  if (!have) return ERROR_FILE_NOT_FOUND;
  if (type) *type = found.type;
  DWORD need = static_cast<DWORD>(found.data.size());
  LSTATUS rc = ERROR_SUCCESS;
  if (data) {
    // With 8 bytes stored and room for 4, nothing is copied, but the type and the needed size of 8
    // are still reported. Null data asks for the size alone.
    if (*size < need) {
      rc = ERROR_MORE_DATA;
    } else if (need) {
      std::memcpy(data, found.data.data(), need);
    }
  }
  if (size) *size = need;
  return rc;
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name) {
  OpenKey k;
  if (!HandleTable::Instance().Find(key, &k)) return ERROR_INVALID_HANDLE;
  bool any = false;
  // An HKCR value is removed from both hives; otherwise the HKLM one would show up once the HKCU
  // one is gone.
  for (const auto& place : PlacesOf(k.root, k.path)) {
    bool gone = false;
    LONG rc = WithHive(place.hive, true, [&](Hive& h) {
      gone = h.DeleteValue(place.path, name ? name : L"");
      // The failure result spares a rewrite of the file when nothing was removed.
      return gone ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
    // Removed from the copy but not from the file: the write failed.
    if (gone && rc != ERROR_SUCCESS) return rc;
    any = any || gone;
  }
  return any ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

static LSTATUS DeleteKeyImpl(HKEY key, LPCWSTR subKey, bool tree) {
  OpenKey k;
  if (!HandleTable::Instance().Find(key, &k)) return ERROR_INVALID_HANDLE;
  std::wstring path = Join(k.path, subKey);
  bool any = false;
  for (const auto& place : PlacesOf(k.root, path)) {
    bool gone = false, refused = false;
    LONG rc = WithHive(place.hive, true, [&](Hive& h) {
      // HasKey is true for the hive's root, so the empty path needs its own test; DeleteTree would
      // clear the whole hive.
      if (!h.HasKey(place.path) || place.path.empty()) return ERROR_FILE_NOT_FOUND;
      if (!tree && h.HasSubkeys(place.path)) {
        // The flag ends the loop in the caller. With `gone` still false, the refusal would
        // otherwise pass for a missing key and the next place would be tried.
        refused = true;
        return ERROR_ACCESS_DENIED;
      }
      gone = h.DeleteTree(place.path);
      return ERROR_SUCCESS;
    });
    if (refused) return ERROR_ACCESS_DENIED;
    if (gone && rc != ERROR_SUCCESS) return rc;
    any = any || gone;
  }
  return any ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey) { return DeleteKeyImpl(key, subKey, false); }

LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey) {
  // A named subkey is removed together with its tree.
  if (subKey && *subKey) return DeleteKeyImpl(key, subKey, true);
  // Everything under the key, the key itself staying.
  OpenKey k;
  if (!HandleTable::Instance().Find(key, &k)) return ERROR_INVALID_HANDLE;
  for (const auto& place : PlacesOf(k.root, k.path)) {
    // Names are gathered first and deleted in separate WithHive calls, because those calls cannot
    // be nested. Each deletion writes the file, so after a failed write the earlier subkeys are
    // already gone.
    std::vector<std::wstring> subs;
    WithHive(place.hive, false, [&](Hive& h) {
      subs = h.Subkeys(place.path);
      return ERROR_SUCCESS;
    });
    for (const auto& s : subs) {
      std::wstring p = place.path.empty() ? s : place.path + L"\\" + s;
      LONG rc = WithHive(place.hive, true, [&](Hive& h) {
        // The result is ignored: a subkey that someone else removed meanwhile is as good as
        // deleted.
        h.DeleteTree(p);
        return ERROR_SUCCESS;
      });
      if (rc != ERROR_SUCCESS) return rc;
    }
  }
  return ERROR_SUCCESS;
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD, LPWSTR,
                      LPDWORD, void*) {
  OpenKey k;
  if (!HandleTable::Instance().Find(key, &k)) return ERROR_INVALID_HANDLE;
  if (!name || !nameChars) return ERROR_INVALID_PARAMETER;
  // The merged list is built anew on each call, so an index means the same key only while no
  // subkeys come or go. With "B" in HKCU and "a" and "b" in HKLM, index 0 is "B", 1 is "a", and 2
  // ends the listing.
  std::vector<std::wstring> all;
  std::vector<std::wstring> folded;
  for (const auto& place : PlacesOf(k.root, k.path)) {
    WithHive(place.hive, false, [&](Hive& h) {
      for (auto& s : h.Subkeys(place.path)) {
        std::wstring f = Fold(s);
        bool seen = false;
        for (const auto& x : folded) seen = seen || x == f;
        if (!seen) {
          folded.push_back(f);
          all.push_back(s);
        }
      }
      return ERROR_SUCCESS;
    });
  }
  if (index >= all.size()) return ERROR_NO_MORE_ITEMS;
  const std::wstring& s = all[index];
  // The count passed in includes the NUL, the one passed back does not: "abc" needs 4 and returns
  // 3.
  if (*nameChars <= s.size()) return ERROR_MORE_DATA;
  std::wmemcpy(name, s.c_str(), s.size() + 1);
  *nameChars = static_cast<DWORD>(s.size());
  return ERROR_SUCCESS;
}

}  // extern "C"

namespace w32 {
namespace reg {

LSTATUS SetString(HKEY root, std::wstring_view path, std::wstring_view name,
                  std::wstring_view value) {
  HKEY key;
  // Copies, because a string view need not end in the NUL that the calls below expect.
  std::wstring p(path), n(name), v(value);
  LSTATUS rc = RegCreateKeyExW(root, p.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  // The size counts the NUL, so the bytes are stored as they come.
  rc = RegSetValueExW(key, n.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                      static_cast<DWORD>((v.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return rc;
}

LSTATUS SetDword(HKEY root, std::wstring_view path, std::wstring_view name, DWORD value) {
  HKEY key;
  std::wstring p(path), n(name);
  LSTATUS rc = RegCreateKeyExW(root, p.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  // Stores the number's bytes in the machine's own order, as GetDword reads them back.
  rc = RegSetValueExW(key, n.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                      sizeof(value));
  RegCloseKey(key);
  return rc;
}

// Asks for the size, then for the data. `*value` is set only on success and may be null for a mere
// test; REG_EXPAND_SZ text comes back with its variables unexpanded.
bool GetString(HKEY root, std::wstring_view path, std::wstring_view name, std::wstring* value) {
  HKEY key;
  std::wstring p(path), n(name);
  if (RegOpenKeyExW(root, p.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  bool ok = RegQueryValueExW(key, n.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ);
  if (ok) {
    // One extra zero character ends the text whatever was stored, and the copy stops at the first
    // NUL. If the value grows between the two queries, the second gives ERROR_MORE_DATA and the
    // result is false.
    std::wstring buf(size / sizeof(wchar_t) + 1, L'\0');
    ok = RegQueryValueExW(key, n.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&buf[0]),
                          &size) == ERROR_SUCCESS;
    if (ok && value) *value = buf.c_str();
  }
  RegCloseKey(key);
  return ok;
}

bool GetDword(HKEY root, std::wstring_view path, std::wstring_view name, DWORD* value) {
  HKEY key;
  std::wstring p(path), n(name);
  if (RegOpenKeyExW(root, p.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, v = 0, size = sizeof(v);
  // The value must be exactly a DWORD long: a longer one fails with ERROR_MORE_DATA, a shorter one
  // at the size test.
  bool ok = RegQueryValueExW(key, n.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&v),
                             &size) == ERROR_SUCCESS &&
            type == REG_DWORD && size == sizeof(v);
  if (ok && value) *value = v;
  RegCloseKey(key);
  return ok;
}

// An empty path under a predefined root is true even without a hive file, as RegOpenKeyExW skips
// its check there.
bool KeyExists(HKEY root, std::wstring_view path) {
  HKEY key;
  std::wstring p(path);
  if (RegOpenKeyExW(root, p.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

}  // namespace reg
}  // namespace w32
