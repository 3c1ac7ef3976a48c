// TwainApp: the library's one TWAIN session (state, identities, the
// manager's source list) and its transfers.
#pragma once

#include "twain_types.h"

#include <w32/types.h>

#include <string>
#include <vector>

namespace velmora {

class TwainApp {
 public:
  TwainApp();
  virtual ~TwainApp();
  TwainApp(const TwainApp&) = delete;
  TwainApp& operator=(const TwainApp&) = delete;

  virtual void setAppIdentity();
  virtual void openSource(int id);
  virtual void closeSource();
  virtual bool enableSource(HWND parent, bool showUI);
  virtual bool enableSourceUIOnly(HWND parent);
  virtual void disableSource();
  virtual void updateEXTIMAGEINFO();

  void connectDSM(const char* path);
  void closeDSM();
  void fetchSources();
  bool updateIMAGEINFO();
  void abortPendingTransfers();
  void transferNative(TW_UINT16 format, const char* picName);
  void transferFile(TW_UINT16 format, const char* picName);
  void transferMemory(TW_UINT16 format, const char* picName);
  // The event loop of StartScan: waits for the source, then transfers.
  void EnableDS(const char* picName);
  virtual void startScan(const char* picName) = 0;

  // A capability read into its record (the source's container, owned here).
  TW_UINT16 get_CAP(TW_CAPABILITY& record);

  int32_t m_DSMState = 1;
  TW_UINT16 m_sourceMessage = 0xFFFF;
  HWND m_parentWindow = nullptr;
  TW_IDENTITY m_appIdentity{};
  TW_IDENTITY* m_openSource = nullptr;
  std::vector<TW_IDENTITY> m_DataSources;
  TW_IMAGEINFO m_lastImageInfo{};
  TW_UINT16 m_transferCount = 0;
  std::string m_extImageInfoText;
  TW_USERINTERFACE m_userInterface{};
  // This library's folder with a trailing backslash (set by InitScanner).
  std::string m_libraryFolder;

 protected:
  // Forms "<picName>_<nn><ext>" (or "<picName><ext>" for one multi-page
  // file) in a 256-byte buffer's limit; false (and logged) when too long.
  bool FormFileName(const char* picName, TW_UINT16 format, bool numbered, std::string* name) const;
  void ConvertFile(const std::string& source, const std::string& destination);

 private:
  bool EnableWith(TW_UINT16 msg, HWND parent, bool showUI);
};

// The text of a TWFF value's extension (".tif", ".jpg" ...).
const char* fileFormatExtension(TW_UINT16 format);

// The callback registered with the manager.
TW_UINT16 sourceCallback(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                         TW_MEMREF data);

extern bool gUSE_CALLBACKS;
extern TW_IDENTITY g_defaultSource;
extern int32_t m_mechMode;
extern int32_t m_picFormat;
extern int32_t m_picColorMode;

}  // namespace velmora
