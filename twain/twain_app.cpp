/*
 * Runs a TWAIN session as a state number in m_DSMState: 1 at the start, 2 with the manager's
 * library loaded, 3 with the manager open, 4 with a source open, 5 with that source enabled and 6
 * with an image ready. The state decides which requests go ahead, so a scan takes connectDSM,
 * openSource, EnableDS, closeSource and closeDSM in that order. EnableDS pumps window messages
 * until m_sourceMessage is set, either by its own loop or by sourceCallback, and then hands over
 * to startScan in the derived class.
 */
#include "twain_app.h"

#include "dsm_interface.h"
#include "scanner_log.h"
#include "twain_app_cmd.h"

#include <w32/user.h>

#include <cstdio>
#include <cstring>

namespace velmora {

// Tells EnableDS who delivers the source's messages: sourceCallback when true, the event structure
// filled by MSG_PROCESSEVENT when false.
bool gUSE_CALLBACKS = false;
TW_IDENTITY g_defaultSource = {};
// Despite the prefix, these three are namespace variables, so their values are shared by all
// sessions and outlive any one of them.
int32_t m_mechMode = 0;
int32_t m_picFormat = 0;
int32_t m_picColorMode = 0;

namespace {

void CopyField(char (&field)[34], const char* text) {
  // At most 33 characters are copied into the 34 zeroed bytes, so the last byte stays zero and a
  // longer text is cut, still terminated.
  std::memset(field, 0, sizeof field);
  std::strncpy(field, text, 33);
}

bool IsSourceMessage(TW_UINT16 msg) {
  return msg == MSG_NULL || msg == MSG_XFERREADY || msg == MSG_CLOSEDSREQ || msg == MSG_CLOSEDSOK;
}

}  // namespace

// A virtual call from a constructor runs this class's own setAppIdentity; an override in a derived
// class is not reached here.
TwainApp::TwainApp() : m_parentWindow(GetDesktopWindow()) { setAppIdentity(); }

TwainApp::~TwainApp() = default;

void TwainApp::setAppIdentity() {
  std::memset(&m_appIdentity, 0, sizeof m_appIdentity);
  m_appIdentity.Id = 0;
  m_appIdentity.Version.MajorNum = 2;
  m_appIdentity.Version.MinorNum = 0;
  m_appIdentity.Version.Language = TWLG_ENGLISH_CANADIAN;
  m_appIdentity.Version.Country = TWCY_CANADA;
  CopyField(m_appIdentity.Version.Info, "2.0.9");
  m_appIdentity.ProtocolMajor = 2;
  m_appIdentity.ProtocolMinor = 1;
  m_appIdentity.SupportedGroups = DF_APP2 | DG_IMAGE | DG_CONTROL;
  CopyField(m_appIdentity.Manufacturer, "App's Manufacturer");
  CopyField(m_appIdentity.ProductFamily, "App's Product Family");
  CopyField(m_appIdentity.ProductName, "Specific App Product Name");
}

void TwainApp::connectDSM(const char* path) {
  WriteLog(kUnitTwainApp, "connectDSM test1");
  if (m_DSMState > 3) return;
  WriteLog(kUnitTwainApp, "connectDSM test2");
  if (!LoadDSMLib(path)) return;
  m_DSMState = 2;
  WriteLog(kUnitTwainApp, "connectDSM test3");
  if (callDSM(&m_appIdentity, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &m_parentWindow) != TWRC_SUCCESS)
    return;
  WriteLog(kUnitTwainApp, "connectDSM test4");
  // setAppIdentity never sets DF_DSM2, so finding it here means that the manager added it while
  // opening, as a 2.x manager does. Only such a manager can supply the entry points, and Size has
  // to be filled in before asking.
  if (m_appIdentity.SupportedGroups & DF_DSM2) {
    g_dsmEntryPoints.Size = sizeof(TW_ENTRYPOINT);
    if (callDSM(&m_appIdentity, nullptr, DG_CONTROL, DAT_ENTRYPOINT, MSG_GET, &g_dsmEntryPoints) !=
        TWRC_SUCCESS)
      return;
  }
  WriteLog(kUnitTwainApp, "connectDSM test5");
  m_DSMState = 3;
  // fetchSources only appends, so without the clear a second connection would list each source
  // twice. m_openSource may point into this vector, which is why it must not change while a source
  // is open.
  m_DataSources.clear();
  fetchSources();
  WriteLog(kUnitTwainApp, "connectDSM test6");
}

void TwainApp::closeDSM() {
  if (callDSM(&m_appIdentity, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &m_parentWindow) == TWRC_SUCCESS)
    m_DSMState = 2;
}

void TwainApp::fetchSources() {
  if (m_DSMState < 3) return;
  TW_IDENTITY source{};
  TW_UINT16 rc = callDSM(&m_appIdentity, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &source);
  if (rc == TWRC_SUCCESS) m_DataSources.push_back(source);
  if (rc == TWRC_ENDOFLIST) return;
  for (;;) {
    std::memset(&source, 0, sizeof source);
    if (callDSM(&m_appIdentity, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &source) != TWRC_SUCCESS) break;
    m_DataSources.push_back(source);
  }
}

void TwainApp::openSource(int id) {
  WriteLog(kUnitTwainApp, "m_DSMState is %d", m_DSMState);
  if (m_DSMState != 3) return;
  // A positive id must match a listed source, or nothing is opened. Zero or a negative id sends a
  // blank identity, which asks the manager for the default source; g_defaultSource is a global so
  // that m_openSource stays valid after the return.
  if (id > 0) {
    m_openSource = nullptr;
    WriteLog(kUnitTwainApp, "m_DataSources.size() is %d", static_cast<int>(m_DataSources.size()));
    for (size_t i = 0; i < m_DataSources.size(); ++i) {
      WriteLog(kUnitTwainApp, "m_DataSources[%d] name is %s", static_cast<int>(i), m_DataSources[i].ProductName);
      if (static_cast<int64_t>(m_DataSources[i].Id) == id) {
        m_openSource = &m_DataSources[i];
        break;
      }
    }
    if (!m_openSource) return;
  } else {
    std::memset(&g_defaultSource, 0, sizeof g_defaultSource);
    m_openSource = &g_defaultSource;
  }
  TW_UINT16 rc = callDSM(&m_appIdentity, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, m_openSource);
  WriteLog(kUnitTwainApp, "twrc is %d", rc);
  if (rc != TWRC_SUCCESS) {
    m_openSource = nullptr;
    return;
  }
  m_DSMState = 4;
  TW_CALLBACK callback{};
  callback.CallBackProc = reinterpret_cast<TW_MEMREF>(&sourceCallback);
  // RefCon carries no object pointer, so sourceCallback has to find the session through
  // gpTwainApplicationCMD.
  callback.RefCon = 0;
  callback.Message = 0;
  if (callDSM(&m_appIdentity, nullptr, DG_CONTROL, DAT_CALLBACK, MSG_REGISTER_CALLBACK, &callback) ==
      TWRC_SUCCESS)
    gUSE_CALLBACKS = true;
}

void TwainApp::closeSource() {
  if (m_DSMState < 4) return;
  if (callDSM(&m_appIdentity, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, m_openSource) != TWRC_SUCCESS)
    return;
  // Reached only once the manager has agreed; after a refusal both the state and the pointer are
  // kept, so the close can be tried again.
  m_DSMState = 3;
  m_openSource = nullptr;
}

bool TwainApp::enableSource(HWND parent, bool showUI) { return EnableWith(MSG_ENABLEDS, parent, showUI); }

bool TwainApp::enableSourceUIOnly(HWND parent) { return EnableWith(MSG_ENABLEDSUIONLY, parent, true); }

bool TwainApp::EnableWith(TW_UINT16 msg, HWND parent, bool showUI) {
  if (m_DSMState < 4) return false;
  m_userInterface.ShowUI = showUI ? 1 : 0;
  m_userInterface.ModalUI = 1;
  m_userInterface.hParent = parent;
  m_DSMState = 5;
  TW_UINT16 rc = callDSM(&m_appIdentity, m_openSource, DG_CONTROL, DAT_USERINTERFACE, msg, &m_userInterface);
  // TWRC_CHECKSTATUS still means enabled: the source could not honour the request to hide its
  // window. Any other answer takes the state back to 4.
  if (rc == TWRC_SUCCESS || rc == TWRC_CHECKSTATUS) return true;
  m_DSMState = 4;
  return false;
}

void TwainApp::disableSource() {
  if (m_DSMState < 5) return;
  if (callDSM(&m_appIdentity, m_openSource, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &m_userInterface) ==
      TWRC_SUCCESS)
    m_DSMState = 4;
}

// Returns 0 whenever a source is open, even if it refuses the request, so callers must test
// hContainer before reading. Below state 4 the record is left untouched.
TW_UINT16 TwainApp::get_CAP(TW_CAPABILITY& record) {
  if (m_DSMState < 4) return TWCC_SEQERROR;
  if (record.hContainer) {
    DSM_Free(record.hContainer);
    record.hContainer = nullptr;
  }
  record.ConType = TWON_DONTCARE16;
  TW_UINT16 rc = callDSM(&m_appIdentity, m_openSource, DG_CONTROL, DAT_CAPABILITY, MSG_GET, &record);
  if (rc != TWRC_SUCCESS) record.hContainer = nullptr;  // nothing to read after a refusal
  return 0;
}

void TwainApp::EnableDS(const char* picName) {
  WriteLog(kUnitScannerLib, "enter EnableDS");
  // Reset before enabling, because the callback may store its message before the loop starts; a
  // later reset would lose it and leave the loop waiting.
  m_sourceMessage = MSG_NULL;
  WriteLog(kUnitScannerLib, "test1");
  if (!enableSource(GetDesktopWindow(), false)) return;
  WriteLog(kUnitScannerLib, "test2");
  while (m_sourceMessage == MSG_NULL) {
    WriteLog(kUnitScannerLib, "test2-1");
    MSG msg;
    // Zero means WM_QUIT. The message is then still MSG_NULL, so no transfer starts and the source
    // is simply disabled.
    if (GetMessageA(&msg, nullptr, 0, 0) == 0) {
      WriteLog(kUnitScannerLib, "test2-2");
      break;
    }
    WriteLog(kUnitScannerLib, "test2-3");
    TW_EVENT event{};
    event.pEvent = &msg;
    event.TWMessage = MSG_NULL;
    TW_UINT16 rc = callDSM(&m_appIdentity, m_openSource, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    WriteLog(kUnitScannerLib, "gUSE_CALLBACKS:%d", gUSE_CALLBACKS ? 1 : 0);
    WriteLog(kUnitScannerLib, "twRC:%d", rc);
    // An event the source has claimed is not dispatched in either mode. Without callbacks its
    // TWMessage is stored, and MSG_NULL among the accepted values just keeps the loop waiting.
    if (!gUSE_CALLBACKS) {
      if (rc == TWRC_DSEVENT) {
        WriteLog(kUnitScannerLib, "twEvent.TWMessage:%x", event.TWMessage);
        if (IsSourceMessage(event.TWMessage))
          m_sourceMessage = event.TWMessage;
        else
          fprintf(stderr, "\nError - Unknown message in MSG_PROCESSEVENT loop\n\n");
      } else {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    } else if (rc != TWRC_DSEVENT) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  WriteLog(kUnitScannerLib, "test3");
  if (m_sourceMessage == MSG_XFERREADY) {
    m_DSMState = 6;
    startScan(picName);
  }
  disableSource();
  WriteLog(kUnitScannerLib, "leave EnableDS");
}

TW_UINT16 sourceCallback(TW_IDENTITY* origin, TW_IDENTITY*, TW_UINT32, TW_UINT16, TW_UINT16 msg, TW_MEMREF) {
  TwainAppCMD* app = gpTwainApplicationCMD;
  // Messages count only when they come from the source this session has open; the null tests cover
  // a call made before the global is set or after the source is closed.
  if (!origin || !app || !app->m_openSource || origin->Id != app->m_openSource->Id) return TWRC_FAILURE;
  if (!IsSourceMessage(msg)) return TWRC_FAILURE;
  app->m_sourceMessage = msg;
  return TWRC_SUCCESS;
}

}  // namespace velmora
