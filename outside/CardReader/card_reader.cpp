// Stand-in for the card reader library: ID card values and other cards by
// scripted answers (README.md).
#include "script.h"

#include <w32/unicode.h>

#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr char kScript[] = "CARDREADER_SCRIPT";
// Room in every value buffer, terminator included.
constexpr size_t kValueCapacity = 1024;

// Result codes of this library.
constexpr int kBadArgument = 1;
constexpr int kNoValue = 3;
constexpr int kBadContext = 7;
constexpr int kNoCardRead = 9;

// Guards g_context and g_cardRead; each entry point holds it from its first line to its journal
// line.
std::mutex g_lock;
// 0 stands for no context, which is why the checks below refuse 0 before they compare.
int g_context = 0;
// Set by a successful ReadIDCardInfo, cleared by InitCardReader and by releasing the current
// context.
bool g_cardRead = false;

standin::Script Load() { return standin::Script::Load(kScript); }

// `out` must have room for kValueCapacity wide characters. Longer text is cut to leave a place for
// the terminator: 1500 characters become 1023, and 1024 are copied.
void WriteValue(const std::string& utf8, wchar_t* out) {
  std::wstring w = w32::Utf8ToWide(utf8);
  if (w.size() > kValueCapacity - 1) w.resize(kValueCapacity - 1);
  std::memcpy(out, w.c_str(), (w.size() + 1) * sizeof(wchar_t));
}

// A second call replaces the context, so the earlier number is refused from then on unless the
// script gives the same one, and the card has to be read again.
int InitCardReader() {
  std::lock_guard<std::mutex> lock(g_lock);
  int context = static_cast<int>(Load().Int("init", 1));
  g_context = context;
  g_cardRead = false;
  standin::Journal(kScript, "M_InitCardReader -> %d", context);
  return context;
}

// Returns 0 for an unknown context too, but then leaves the current context and card alone.
int ReleaseCardReader(int context) {
  std::lock_guard<std::mutex> lock(g_lock);
  standin::Journal(kScript, "M_ReleaseCardReader %d", context);
  if (context != 0 && context == g_context) {
    g_context = 0;
    g_cardRead = false;
  }
  return 0;
}

// Takes no context and checks none. A scripted failure leaves g_cardRead as it was.
int ReadIDCardInfo() {
  std::lock_guard<std::mutex> lock(g_lock);
  int result = static_cast<int>(Load().Int("read_id_card_info", 0));
  if (result == 0) g_cardRead = true;
  standin::Journal(kScript, "M_ReadIDCardInfo -> %d", result);
  return result;
}

// Arguments are checked first, then whether a card was read, then the script. `value` is written
// only when the result is 0.
int GetIDCardValue(const char* key, wchar_t* value) {
  std::lock_guard<std::mutex> lock(g_lock);
  int result = kNoValue;
  auto script = Load();
  if (!key || !value) {
    result = kBadArgument;
  } else if (!g_cardRead) {
    result = kNoCardRead;
  } else if (script.Has(std::string("value.") + key)) {
    WriteValue(script.Text(std::string("value.") + key), value);
    result = 0;
  } else {
    result = static_cast<int>(script.Int("value_missing", kNoValue));
  }
  standin::Journal(kScript, "M_GetIDCardValue %s -> %d", key ? key : "(null)", result);
  return result;
}

// The context is checked before the script is asked; `argument` only reaches the journal.
int NomiraInfo(int context, int argument) {
  std::lock_guard<std::mutex> lock(g_lock);
  int result = context != 0 && context == g_context ? static_cast<int>(Load().Int("nomira", 0)) : kBadContext;
  standin::Journal(kScript, "M_NomiraInfo %d %d -> %d", context, argument, result);
  return result;
}

int GetCardValue(int context, int kind, wchar_t* buffer) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto script = Load();
  // Kind 5 looks up "card.5". Unlike the ID card values, these need a current context but no
  // earlier ReadIDCardInfo.
  std::string key = "card." + std::to_string(kind);
  int result;
  if (!buffer) {
    result = kBadArgument;
  } else if (context == 0 || context != g_context) {
    result = kBadContext;
  } else if (script.Has(key)) {
    WriteValue(script.Text(key), buffer);
    result = 0;
  } else {
    result = static_cast<int>(script.Int("card_missing", kNoValue));
  }
  standin::Journal(kScript, "M_GetCardValue %d %d -> %d", context, kind, result);
  return result;
}

__attribute__((constructor)) void OnLoad() { standin::Journal(kScript, "load"); }
__attribute__((destructor)) void OnUnload() { standin::Journal(kScript, "unload"); }

}  // namespace

STANDIN_ENTRY(kScript, M_InitCardReader, InitCardReader);
STANDIN_ENTRY(kScript, M_ReleaseCardReader, ReleaseCardReader);
STANDIN_ENTRY(kScript, M_ReadIDCardInfo, ReadIDCardInfo);
STANDIN_ENTRY(kScript, M_GetIDCardValue, GetIDCardValue);
STANDIN_ENTRY(kScript, M_NomiraInfo, NomiraInfo);
STANDIN_ENTRY(kScript, M_GetCardValue, GetCardValue);
