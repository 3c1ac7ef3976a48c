// The card reader library ("CardReader.dll"): ID card values and other
// cards through six entry points, bound on first use and kept for the rest
// of the session.
#pragma once

#include "api/outside/outside_module.h"

#include <memory>
#include <string>

namespace mvcam {

// Room in the value buffers of M_GetIDCardValue and M_GetCardContent,
// terminator included: the library answers into a buffer of this size and
// the caller gets at most this many characters.
constexpr size_t kCardValueCapacity = 1024;

class CardReaderLib {
 public:
  CardReaderLib() = default;
  ~CardReaderLib() { Release(); }
  CardReaderLib(const CardReaderLib&) = delete;
  CardReaderLib& operator=(const CardReaderLib&) = delete;

  // Loads the library from `folder`, binds the six entry points and opens a
  // context: 0, 2 not loadable, 4 an entry point missing (unloaded again),
  // 6 the initialisation returned 0.
  int Bind(const std::wstring& folder);
  // Closes the context and unloads the library.
  void Release();

  bool loaded() const { return module_.loaded(); }
  int context() const { return context_; }

  // Each gives 5 when the library is not loaded, else the library's result.
  int ReadIDCardInfo();
  int GetIDCardValue(const char* key, wchar_t* value);
  // These two also need the context.
  int Nomira(int argument);
  int GetCardValue(int kind, wchar_t* buffer);

 private:
  void ClearEntryPoints();

  OutsideModule module_;
  int context_ = 0;
  int (*readIdCardInfo_)() = nullptr;
  int (*getIdCardValue_)(const char*, wchar_t*) = nullptr;
  int (*initCardReader_)() = nullptr;
  int (*releaseCardReader_)(int) = nullptr;
  int (*nomiraInfo_)(int, int) = nullptr;
  int (*getCardValue_)(int, int, wchar_t*) = nullptr;
};

// The session's steps: bind when the session holds no record yet (a failed
// binding leaves none, so the next call binds again), then call.
int CardReadIdCardInfo(std::unique_ptr<CardReaderLib>& lib, const std::wstring& folder);
int CardNomira(std::unique_ptr<CardReaderLib>& lib, const std::wstring& folder, int argument);
int CardGetContent(std::unique_ptr<CardReaderLib>& lib, const std::wstring& folder, int kind, wchar_t* buffer);
// Never binds: 8 while no record exists.
int CardGetIdCardValue(const std::unique_ptr<CardReaderLib>& lib, const char* key, wchar_t* value);

}  // namespace mvcam
