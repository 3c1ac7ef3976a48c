// The named-object table and the form of object names.
#include "sync/named_objects.h"

#include <w32/types.h>

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace w32 {
namespace sync {

namespace {

constexpr wchar_t kLocalPrefix[] = L"Local\\";

ObjectName Checked(std::wstring text) {
  ObjectName name;
  if (text.compare(0, wcslen(kLocalPrefix), kLocalPrefix) == 0) text.erase(0, wcslen(kLocalPrefix));
  if (text.empty()) return name;
  if (text.size() > MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    name.valid = false;
    return name;
  }
  name.text = std::move(text);
  name.named = true;
  return name;
}

// GBK to wide text. Object names are short; a byte that GBK cannot read
// keeps a place of its own (U+F700 + byte) so distinct names stay distinct.
std::wstring AnsiToWide(const char* text) {
  std::wstring out;
  iconv_t cd = iconv_open("WCHAR_T", "GBK");
  size_t left = strlen(text);
  char* in = const_cast<char*>(text);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    for (; *in; ++in) out += static_cast<wchar_t>(static_cast<unsigned char>(*in));
    return out;
  }
  while (left > 0) {
    wchar_t buf[64];
    char* outp = reinterpret_cast<char*>(buf);
    size_t outLeft = sizeof(buf);
    size_t rc = iconv(cd, &in, &left, &outp, &outLeft);
    out.append(buf, (sizeof(buf) - outLeft) / sizeof(wchar_t));
    if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
      out += static_cast<wchar_t>(0xF700 + static_cast<unsigned char>(*in));
      ++in;
      --left;
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

ObjectName ObjectName::FromWide(const wchar_t* name) {
  return name ? Checked(name) : ObjectName{};
}

ObjectName ObjectName::FromAnsi(const char* name) {
  return name ? Checked(AnsiToWide(name)) : ObjectName{};
}

NamedObjects& NamedObjects::Instance() {
  static NamedObjects* table = new NamedObjects();  // lives to process exit
  return *table;
}

std::shared_ptr<Object> NamedObjects::FindLocked(const std::wstring& name) {
  auto it = names_.find(name);
  if (it == names_.end()) return nullptr;
  auto obj = it->second.lock();
  if (!obj) names_.erase(it);
  return obj;
}

void NamedObjects::InsertLocked(const std::wstring& name, const std::shared_ptr<Object>& obj) {
  for (auto it = names_.begin(); it != names_.end();) {
    it = it->second.expired() ? names_.erase(it) : std::next(it);
  }
  names_[name] = obj;
}

}  // namespace sync
}  // namespace w32
