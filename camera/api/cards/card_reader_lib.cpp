/*
 * Loads a card reader library at run time and passes card calls on to it. Bind comes first: it
 * finds the entry points and opens a context, which the calls for other cards hand back to the
 * library and Release closes. The free functions work on the session's record: three of them go
 * through BindOnce before they call, and a binding code ends the call early. CardGetIdCardValue
 * works just on a record that is already there.
 */
#include "api/cards/card_reader_lib.h"

#include "api/frame/error_codes.h"
#include "api/outside/bind_once.h"

#include <cwchar>
#include <vector>

namespace mvcam {
namespace {

// The library answers into a buffer of ours, so whatever it writes stays
// within kCardValueCapacity; the caller gets the text and its terminator.
template <class Call>
int AnswerInto(wchar_t* out, Call call) {
  std::vector<wchar_t> answer(kCardValueCapacity, L'\0');
  int result = call(answer.data());
  // On any other result the caller's buffer is left untouched.
  if (result == 0) {
    // An answer that fills the buffer would leave wcslen without an end, so the last place is
    // forced to zero: at most 1023 characters go out.
    answer.back() = L'\0';
    size_t n = std::wcslen(answer.data());
    std::wmemcpy(out, answer.data(), n + 1);
  }
  return result;
}

}  // namespace

// The pointers lead into the module, so they must not outlive it.
void CardReaderLib::ClearEntryPoints() {
  readIdCardInfo_ = nullptr;
  getIdCardValue_ = nullptr;
  initCardReader_ = nullptr;
  releaseCardReader_ = nullptr;
  nomiraInfo_ = nullptr;
  getCardValue_ = nullptr;
}

int CardReaderLib::Bind(const std::wstring& folder) {
  // Binding again first closes the earlier context and sets `context_` to 0.
  Release();
  if (!module_.Load(folder, L"CardReader.dll")) return err::kCardLibraryNotLoadable;
  readIdCardInfo_ = module_.Find<int (*)()>("M_ReadIDCardInfo");
  getIdCardValue_ = module_.Find<int (*)(const char*, wchar_t*)>("M_GetIDCardValue");
  initCardReader_ = module_.Find<int (*)()>("M_InitCardReader");
  releaseCardReader_ = module_.Find<int (*)(int)>("M_ReleaseCardReader");
  nomiraInfo_ = module_.Find<int (*)(int, int)>("M_NomiraInfo");
  getCardValue_ = module_.Find<int (*)(int, int, wchar_t*)>("M_GetCardValue");
  if (!readIdCardInfo_ || !getIdCardValue_ || !initCardReader_ || !releaseCardReader_ || !nomiraInfo_ ||
      !getCardValue_) {
    // The initialisation has not run yet, so the context passed is 0. The call has to come before
    // Unload, while the library's code is still mapped.
    if (releaseCardReader_) releaseCardReader_(context_);
    module_.Unload();
    ClearEntryPoints();
    return err::kCardEntryPointMissing;
  }
  context_ = initCardReader_();
  // A context of 0 leaves the module loaded; Release, at the latest from the destructor, closes
  // it.
  return context_ == 0 ? err::kCardInitFailed : err::kOk;
}

void CardReaderLib::Release() {
  // Bind and the destructor also call this on a record that was never bound, hence the guard.
  if (module_.loaded() && releaseCardReader_) releaseCardReader_(context_);
  module_.Unload();
  ClearEntryPoints();
  context_ = 0;
}

int CardReaderLib::ReadIDCardInfo() {
  if (!loaded()) return err::kCardLibraryNotLoaded;
  return readIdCardInfo_();
}

int CardReaderLib::GetIDCardValue(const char* key, wchar_t* value) {
  if (!loaded()) return err::kCardLibraryNotLoaded;
  return AnswerInto(value, [&](wchar_t* answer) { return getIdCardValue_(key, answer); });
}

int CardReaderLib::Nomira(int argument) {
  // A module whose initialisation failed is loaded but has no context, so loaded() alone is not
  // enough.
  if (!loaded() || context_ == 0) return err::kCardLibraryNotLoaded;
  return nomiraInfo_(context_, argument);
}

int CardReaderLib::GetCardValue(int kind, wchar_t* buffer) {
  if (!loaded() || context_ == 0) return err::kCardLibraryNotLoaded;
  return AnswerInto(buffer, [&](wchar_t* answer) { return getCardValue_(context_, kind, answer); });
}

int CardReadIdCardInfo(std::unique_ptr<CardReaderLib>& lib, const std::wstring& folder) {
  int code = BindOnce(lib, folder);
  // A failed binding leaves `lib` null, so it is touched just after code 0.
  return code != err::kOk ? code : lib->ReadIDCardInfo();
}

int CardNomira(std::unique_ptr<CardReaderLib>& lib, const std::wstring& folder, int argument) {
  int code = BindOnce(lib, folder);
  return code != err::kOk ? code : lib->Nomira(argument);
}

int CardGetContent(std::unique_ptr<CardReaderLib>& lib, const std::wstring& folder, int kind, wchar_t* buffer) {
  // Checked before BindOnce, so a null buffer does not load the library.
  if (!buffer) return err::kBadArgument;
  int code = BindOnce(lib, folder);
  return code != err::kOk ? code : lib->GetCardValue(kind, buffer);
}

int CardGetIdCardValue(const std::unique_ptr<CardReaderLib>& lib, const char* key, wchar_t* value) {
  // Bad arguments win over the missing record: a null key gives kBadArgument even when nothing is
  // bound.
  if (!key || !value) return err::kBadArgument;
  if (!lib) return err::kCardNotBound;
  return lib->GetIDCardValue(key, value);
}

}  // namespace mvcam
