// The camera methods: one set of scripting methods over five camera
// families. The page chooses the family when it opens a camera; every later
// method branches on the stored family.
//   0  eloam: the outside eloam SDK through the wrapper's steps
//   1  the standard camera interface (vistrel) of the module folder
//   2  the camera library, linked
//   3  the standard camera interface of the camera3 folder (needs a "Document Scanner")
//   4  the standard camera interface of the camera4 folder
// After a successful open of 3 or 4 the stored family is 1.
#include "camera_methods.h"

#include "camera_eloam.h"
#include "camera_kr.h"
#include "ctrl.h"
#include "file_helpers.h"
#include "loadgpydevice.h"
#include "minimum_dpi.h"
#include "module_state.h"
#include "page_paths.h"
#include "picture_dialog.h"
#include "picture_threshold.h"
#include "scanner_library.h"
#include "scanner_log.h"

#include <w32/path.h>
#include <w32/sync.h>
#include <w32/user.h>

#include <atomic>
#include <cstdlib>
#include <cwchar>

namespace velmora {
namespace {

const char kLogSource[] = "VelmoraScannerCtrl";

// Longest picture path the capture takes, in 8-bit bytes.
const size_t kMaxPicPathBytes = 1023;
// Formats of the standard-interface families, by resolution number.
const LONG kFormatCount = 14;

// The control whose camera is open, if any: the device check then leaves
// the cameras alone, because its steps would close the eloam or
// camera-library camera or swap the standard interface under the preview.
std::atomic<CVelmoraScannerCtrl*> g_cameraOwner{nullptr};

// The camera number of the business configuration's "cameraNum", when it
// has a non-empty one: its leading decimal number, 0 without one.
bool ConfiguredCameraNum(int* number) {
  std::wstring text;
  if (!ReadBusinessConfig("cameraNum", &text) || text.empty()) return false;
  std::string ansi = ToAnsi(text);
  VLOG("cameraNum is:[%s]", ansi.c_str());
  *number = static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
  return true;
}

}  // namespace

std::array<ControlPlace, 8> ChildControlPlaces(const RECT& c) {
  const LONG L = c.left, T = c.top, R = c.right, B = c.bottom;
  const LONG r40 = static_cast<LONG>(0.4 * R), r45 = static_cast<LONG>(0.45 * R);
  return {{
      {207, {L, T, r40, B - 200}},
      {208, {r40 + 5, T, R, B - 200}},
      {203, {L, B - 140, r45, B}},
      {204, {r45 + 5, B - 140, R, B}},
      {205, {L, B - 165, r45, B - 145}},
      {206, {r45 + 5, B - 165, R, B - 145}},
      {209, {r45 + 60, B - 192, R, B - 172}},
      {210, {r40 + 5, B - 195, r45 + 50, B - 175}},
  }};
}

std::wstring BlackWhiteName(const std::wstring& picName) {
  size_t slash = picName.find_last_of(L"\\/");
  size_t dot = picName.rfind(L'.');
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return picName + L"_1";
  return picName.substr(0, dot) + L"_1" + picName.substr(dot);
}

void CloseOwnCamera(CVelmoraScannerCtrl& ctrl) {
  if (g_cameraOwner == &ctrl) ctrl.VM_CloseCamera();
}

LONG CVelmoraScannerCtrl::VM_OpenCamera(LONG type, LONG number, LONG resolution) {
  theApp.bShowpicFlag = 0;
  m_cameraType = type;
  cameraNum = number;
  resolutionNum = resolution;
  if (static_cast<unsigned long>(type) > 4) {
    VLOG("m_cameraType is %d", static_cast<int>(type));
    return -1;
  }
  CMyVideo& video = Video();
  if (type == 0) {
    if (cameraOpenCount < 2 && Dev_InitCamera(video.preview207.m_hWnd, &video) != 0) {
      VLOG("ERROR_LT_INITDEVICE");
      return -1;
    }
    if (Dev_OpenAndSetCamera(number, resolution, this) != 0) {
      VLOG("ERROR_LT_OPENCAM");
      return -2;
    }
    cameraOpenCount = 2;
  } else if (type == 1 || type == 3 || type == 4) {
    const bool q835 = type == 3;
    if (cameraOpenCounter == 0 && video.gpy.InitTPRFormats() != 0) {
      VLOG(q835 ? "ERROR_Q835_INIT" : "ERROR_TPR_INIT");
      return -3;
    }
    int camera = number;
    if (q835) {
      if (camera == 0 || camera == 1) camera = 1 - camera;  // the document camera is the second
    } else {
      ConfiguredCameraNum(&camera);
    }
    // The format table has 14 entries; another number opens nothing.
    if (resolution < 0 || resolution >= kFormatCount) {
      VLOG("resolutionNum is out of range: %d", static_cast<int>(resolution));
      return -4;
    }
    ++cameraOpenCounter;
    g_rotateAngle = 0;
    if (video.gpy.OpenTPRCamera(q835 ? 3 : static_cast<int>(type), camera, resolution) != 1) {
      VLOG(q835 ? "ERROR_Q835_OPENCAM" : "ERROR_TPR_OPENCAM");
      return -4;
    }
    m_cameraType = 1;
  } else {
    if (KR_Open() != 0) {
      VLOG("ERROR_KR_OPENCAM");
      return -5;
    }
    KrWindows windows{video.m_hWnd, video.preview207.m_hWnd};
    VM_SetResolution(number, resolution);
    if (VM_Start(number, windows) != 0) {
      VLOG("ERROR_VM_Start");
      return -6;
    }
    Sleep(1000);
    theApp.reopen = {2, static_cast<int>(number), static_cast<int>(resolution)};
  }
  g_cameraOwner = this;
  VLOG("leave VM_OpenCamera");
  return 0;
}

LONG CVelmoraScannerCtrl::VM_CloseCamera() {
  switch (m_cameraType) {
    case 0:
      cameraOpenCount = 0;
      Dev_EndCamera();
      break;
    case 1:
      Video().gpy.CloseTPRCamera();
      break;
    case 2:
      if (KR_Close(KrWindows{Video().m_hWnd, Video().preview207.m_hWnd}) != 0) {
        VLOG("ERROR_KR_CLOSECAM");
        return -2;
      }
      break;
    default:
      VLOG("m_cameraType is %d", m_cameraType);
      return -1;
  }
  // Nothing is left to start again on a resize.
  theApp.reopen = {};
  g_cameraOwner = nullptr;
  VLOG("leave VM_CloseCamera");
  theApp.bShowpicFlag = 1;
  return 0;
}

LONG CVelmoraScannerCtrl::VM_SetRotate(LONG type) {
  if (m_cameraType == 0) {
    Dev_SetRotate(type);
  } else if (m_cameraType == 1) {
    Video().gpy.RotateTPRCamera(type);
  } else if (m_cameraType == 2) {
    KR_SetAngle(type, KrWindows{Video().m_hWnd, Video().preview207.m_hWnd});
  }
  return 0;
}

LONG CVelmoraScannerCtrl::VM_SetPicDeskew(LONG type) {
  VLOG("enter VM_SetPicDeskew, type is %d", static_cast<int>(type));
  if (m_cameraType == 0) {
    Dev_SetPicDeskew(type);
  } else if (m_cameraType == 1) {
    Video().gpy.SetTPRDeskew(type);
  } else if (m_cameraType == 2) {
    if (KR_SetCutPage(type) != 0) return -2;
  }
  return 0;
}

LONG CVelmoraScannerCtrl::VM_ChangeCamera() {
  if (m_cameraType == 1) {
    if (Video().gpy.ChangeTPRCamera() != 1) return -1;
  } else if (m_cameraType == 2) {
    if (KR_ChangeCamera(KrWindows{Video().m_hWnd, Video().preview207.m_hWnd}) != 0) return -2;
  }
  VLOG("leave VM_ChangeCamera");
  return 0;
}

LONG CVelmoraScannerCtrl::VM_SetThreshold(LONG type) {
  VLOG("enter VM_SetThreshold");
  if (m_cameraType == 0) {
    if (Dev_SetThreshold(type) != 0) return -1;
  } else if (m_cameraType == 1) {
    Video().gpy.SetTPRColorMode(type == 1 ? 2 : 0);
  } else if (m_cameraType == 2) {
    KR_SetColorMode(type == 1 ? 2 : 0);  // the page learns nothing of a refusal
  }
  return 0;
}

LONG CVelmoraScannerCtrl::VM_TakePic(const std::wstring& picName) {
  CMyVideo& video = Video();
  int checked = 0;
  video.CountCheckedPictures(&checked);
  theApp.checkedCount = checked;
  if (checked >= 2) {
    MessageBoxW(window(), L"图片替换时只能单张操作，请重新操作！", L"温馨提示", MB_OK);
    return -10;
  }
  std::string name = ToAnsi(picName);
  VLOG("m_picName is %s", name.c_str());
  // A path is never cut short, and the capture writes only inside the
  // emulated drives.
  std::wstring clean;
  char unique[1024];
  if (name.size() > kMaxPicPathBytes || !ConfinePagePath(picName, &clean) ||
      MakeUUIDName(ToAnsi(clean).c_str(), unique) != 0) {
    VLOG("picName refused");
    return -1;
  }
  std::wstring path = FromAnsi(unique);
  switch (m_cameraType) {
    case 0:
      if (Dev_TakePic(path) != 0) {
        VLOG("Dev_TakePic error");
        return -2;
      }
      break;
    case 1: {
      if (CreateFolderOfFile(unique) != 0) {
        VLOG("CheckOrCreatePath error");
        return -3;
      }
      int result = video.gpy.TakeTPRPic(unique);
      if (result != 1) {
        VLOG("TakeTPRPic error test，result:%d", result);
        return -4;
      }
      break;
    }
    case 2:
      if (CreateFolderOfFile(unique) != 0) {
        VLOG("CheckOrCreatePath error");
        return -3;
      }
      if (KR_TakePic(unique) != 0) {
        VLOG("TakeKRPic error");
        return -5;
      }
      break;
    default:
      // No camera to capture with: nothing is added for a file never written.
      VLOG("m_cameraType is %d", m_cameraType);
      return -6;
  }
  if (!EnsureMinimumDpi(w32::ToHostPath(path))) VLOG("FreeImage_Load failed");

  theApp.lastPicture = path;
  if (GetFileSizeKB(path) > nPicMaxSize &&
      MessageBoxW(window(), L"该图片大小超过2M, 请确认是否转换为黑白图片", L"提示", MB_OKCANCEL) == IDOK) {
    std::string newName = ToAnsi(BlackWhiteName(clean));
    VLOG("m_picNewName is %s", newName.c_str());
    char shrunk[1024];
    if (MakeUUIDName(newName.c_str(), shrunk) != 0) return -1;
    // The entry takes the copy only once it is written.
    std::wstring copy = FromAnsi(shrunk);
    if (WriteBlackWhiteCopy(w32::ToHostPath(path), w32::ToHostPath(copy))) {
      path = copy;
      theApp.lastPicture = copy;
    } else {
      VLOG("black and white copy failed, the picture keeps its path");
    }
  }
  VLOG("m_picName is %s", name.c_str());
  video.AddPicture(picName, path);
  if (!(theApp.bSpecialEditFlag && checked == 1)) {  // else replaced in place
    video.AddThumbnail(false);
    video.UpdateCounter();
  }
  VLOG("leave VM_TakePic");
  return 0;
}

LONG CVelmoraScannerCtrl::VM_CheckCamera(const std::string& family) {
  int type = family.size() == 1 && family[0] >= '0' && family[0] <= '4' ? family[0] - '0' : -1;
  if (type < 0) {
    VLOG("m_cameraType is %d", std::atoi(family.c_str()));
    return -5;
  }
  if (g_cameraOwner) {
    VLOG("a camera is open, camera %d is not checked", type);
    return -6;
  }
  if (type == 0) {
    HWND preview = video_ ? video_->preview207.m_hWnd : nullptr;
    if (Dev_InitCamera(preview, video_.get()) != 0) {
      VLOG("ERROR_LT_INITDEVICE");
      return -1;
    }
    Dev_EndCamera();
    return 0;
  }
  if (type == 2) {
    if (KR_Open() != 0) {
      VLOG("ERROR_KR_OPENCAM");
      return -4;
    }
    KR_Release();
    VLOG("KR_Open ok");
    return 0;
  }
  // The dialog was made on the page's thread before the check started.
  if (!video_ || video_->gpy.CheckTPRCam(type) != 0) {
    VLOG("ERROR_TPR_OPENCAM");
    return -3;
  }
  VLOG("CheckTPRCam ok");
  return 0;
}

void CVelmoraScannerCtrl::LayOutVideo() {
  if (!video_ || !video_->m_hWnd) return;
  RECT client{};
  GetClientRect(window(), &client);
  HWND dialog = video_->m_hWnd;
  MoveWindow(dialog, client.left, client.top, client.right - client.left, client.bottom - client.top, TRUE);
  auto places = ChildControlPlaces(client);
  bool all = true;
  for (const auto& p : places) all = all && GetDlgItem(dialog, p.id) != nullptr;
  if (all) {
    for (const auto& p : places) {
      MoveWindow(GetDlgItem(dialog, p.id), p.rect.left, p.rect.top, p.rect.right - p.rect.left,
                 p.rect.bottom - p.rect.top, TRUE);
    }
  }
  // The camera library paints at the preview's size of its start.
  if (theApp.reopen.family != 2) return;
  VLOG("Onsize type is 2");
  const auto record = theApp.reopen;
  if (VM_CloseCamera() != 0) {
    VLOG("VM_CloseCamera failed");
    return;
  }
  if (VM_OpenCamera(2, record.cameraNum, record.resolutionNum) != 0) VLOG("VM_OpenCamera failed");
}

}  // namespace velmora
