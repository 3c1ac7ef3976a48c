// The scripting methods: each DISPID to its body. A table entry without a
// body answers as a method whose work is missing (-1, false, an empty list).
#include "ctrl.h"
#include "device_names.h"
#include "file_helpers.h"
#include "file_transfer.h"
#include "page_paths.h"
#include "picture_dialog.h"
#include "picture_intake.h"
#include "picture_records.h"
#include "picture_reports.h"
#include "release_courier.h"
#include "scanner_ids.h"
#include "scanner_log.h"
#include "script_arrays.h"
#include "transfer_methods.h"
#include "workers.h"

#include <w32/fs.h>
#include <w32/user.h>

#include <algorithm>
#include <climits>
#include <thread>

namespace velmora {
namespace {

const char kLogSource[] = "VelmoraScannerCtrl";

void Long(VARIANT* r, LONG v) {
  r->vt = VT_I4;
  r->lVal = v;
}
void Bool(VARIANT* r, bool v) {
  r->vt = VT_BOOL;
  r->boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
}
// A null BSTR is an empty string. The length comes from SysStringLen, not from a terminator, so a
// NUL inside the page's text survives to ConfinePagePath, which refuses it.
std::wstring Text(const VARIANT& v) {
  return v.bstrVal ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) : std::wstring();
}

// A table entry without a body: the answer of a method whose work is missing.
HRESULT Missing(const w32::DispatchEntry& e, VARIANT* result) {
  std::string name = ToAnsi(e.name);
  VLOG("enter %s", name.c_str());
  switch (e.result) {
    case VT_I4: Long(result, -1); break;
    case VT_BOOL: Bool(result, false); break;
    case VT_VARIANT: return MakeStringArray({}, result);
    default: break;
  }
  return S_OK;
}

}  // namespace

// Runs the method whose DISPID is e.id. Arguments are read straight from lVal, bstrVal and
// pdispVal with no look at vt, so the caller must already have converted them to the table's types
// and supplied as many as the method reads. A method's own failure travels in result, while the
// HRESULT stays S_OK unless building a string array returns something else.
HRESULT CVelmoraScannerCtrl::CallMethod(const w32::DispatchEntry& e, VARIANT* args, VARIANT* result) {
  // A path from the page is confined before its method does anything.
  std::wstring pagePath;
  // PagePathArgumentOf tells which argument is the path: for VM_SetScanParam (10) it is args[5],
  // for the other listed methods args[0]. The cases below then use pagePath, the cleaned form;
  // VM_TakePic is checked here too but passes on its original text.
  if (const PagePathArgument* path = PagePathArgumentOf(e.id)) {
    if (!ConfinePagePath(Text(args[path->index]), &pagePath, path->allowRoot)) {
      std::string name = ToAnsi(e.name);
      VLOG("%s: path refused", name.c_str());
      // One refusal number serves both result types: VM_DeletePath answers -1, while
      // VM_CheckPathEmpty, a bool, turns its 1 into true.
      if (e.result == VT_BOOL) Bool(result, path->refusal != 0);
      else Long(result, path->refusal);
      return S_OK;
    }
  }
  switch (e.id) {
    case -552:  // AboutBox
      MessageBoxW(window(), L"VelmoraScanner ActiveX Control, version 1.0", L"About VelmoraScanner",
                  MB_OK);
      return S_OK;

    case 1:  // VM_OpenCamera
      Long(result, VM_OpenCamera(args[0].lVal, args[1].lVal, args[2].lVal));
      return S_OK;

    case 2:  // VM_CloseCamera
      Long(result, VM_CloseCamera());
      return S_OK;

    case 3:  // VM_SetRotate
      Long(result, VM_SetRotate(args[0].lVal));
      return S_OK;

    case 4:  // VM_SetPicDeskew
      Long(result, VM_SetPicDeskew(args[0].lVal));
      return S_OK;

    case 5:  // VM_ChangeCamera
      Long(result, VM_ChangeCamera());
      return S_OK;

    case 6:  // VM_TakePic: the picture's entry keeps the name as the page gave it
      Long(result, VM_TakePic(Text(args[0])));
      return S_OK;

    case 7:  // VM_SetThreshold
      Long(result, VM_SetThreshold(args[0].lVal));
      return S_OK;

    case 8:  // VM_InitScan
      Long(result, VM_InitScan());
      return S_OK;

    case 9:  // VM_GetScanList
      return MakeStringArray(VM_GetScanList(), result);

    case 10:  // VM_SetScanParam
      Long(result, VM_SetScanParam(Text(args[0]), args[1].lVal, args[2].lVal, args[3].lVal,
                                   args[4].lVal, pagePath));
      return S_OK;

    case 11:  // VM_EndScan
      VM_EndScan();
      return S_OK;

    case 38:  // VM_GetDevName
      VLOG("enter VM_GetDevName");
      return MakeStringArray(GetDevName(args[0].lVal), result);

    case 39:  // VM_SetDevName
      Long(result, SetDevName(args[0].lVal, ReadScriptArray(args[1].pdispVal, args[2].lVal)));
      return S_OK;

    case 26: {  // VM_GetVersion
      HRESULT hr = MakeStringArray({GetVersion()}, result);
      VLOG("leave VM_GetVersion");
      return hr;
    }

    case 13:  // VM_OpenDevice
      Long(result, VM_OpenDevice(Text(args[0])));
      return S_OK;

    case 19:  // VM_GetErrorMsg
      VLOG("enter VM_GetErrorMsg");
      MakeStringArray({ErrorText()}, result);
      VLOG("leave VM_GetErrorMsg");
      return S_OK;

    case 20: {  // VM_DeletePath
      VLOG("enter VM_DeletePath");
      int rc = DeleteFolderTree(ToAnsi(pagePath).c_str());
      lastResult = rc;
      if (rc == 0) {
        // The pictures went with the folder; list 208 is emptied too, so
        // item indexes stay equal to record ids. The snapshot stays.
        auto& lists = Pictures();
        lists.pictures.clear();
        lists.deleted.clear();
        lists.replaced.clear();
        CMyVideo& dialog = Video();
        dialog.list204.ResetContent();
        dialog.mainEntries.clear();
        // Comes after the lists are cleared, because it makes one thumbnail per record still in
        // Pictures(), which is now none.
        dialog.RebuildThumbnails();
        dialog.UpdateCounter();
      }
      VLOG("leave VM_DeletePath");
      Long(result, rc);
      return S_OK;
    }

    case 21:  // VM_CheckOcx
      Long(result, 1);
      return S_OK;

    case 23: {  // VM_AnanlysisAndDownload
      VLOG("enter VM_AnanlysisAndDownload");
      CompletionOf(WorkKind::kDownload).done = 0;
      if (CompletionOf(WorkKind::kDownload).waiting) {
        VLOG("VM_AnanlysisAndDownload is already waiting");
        Long(result, -1);
        return S_OK;
      }
      ClearUnusedDownloads();
      theApp.downloadItems.clear();
      LONG count = args[1].lVal;
      for (LONG i = 0; i < count; ++i) {
        std::wstring text;
        if (!GetScriptArrayElement(args[0].pdispVal, i, &text)) continue;
        std::string ansi = ToAnsi(text);
        VLOG("%d urlAndType is %s", static_cast<int>(i), ansi.c_str());
        // An element reads address|-|type|~|id. For "a|-|jpg|~|7", dash is 1 and tilde is 7: the
        // type is the 3 characters from position 4, and the id starts at 10.
        size_t dash = text.find(L"|-|");
        // A missing |-| or an empty address ends the whole call with -1 before any download
        // starts; a |~| that is missing or leads the text does so with -2. Items read before that
        // one stay in downloadItems.
        if (dash == std::wstring::npos || dash == 0) {
          Long(result, -1);
          return S_OK;
        }
        size_t tilde = text.find(L"|~|");
        if (tilde == std::wstring::npos || tilde == 0) {
          Long(result, -2);
          return S_OK;
        }
        DownloadItem item;
        item.address = text.substr(0, dash);
        // If |~| comes before the end of |-|, tilde - dash - 3 would wrap around as an unsigned
        // number, so the type is left empty instead.
        item.type = dash + 3 <= tilde ? text.substr(dash + 3, tilde - dash - 3) : L"";
        item.fileId = text.substr(tilde + 3);
        theApp.downloadItems.push_back(item);
      }
      lastResult = CreateFolderOfFile("C:\\VMTempDown\\x");
      // A nonzero code is logged and kept in lastResult, but the download is started all the same.
      if (lastResult == 0) VLOG("文件夹创建成功");
      else VLOG("返回值为：%d", lastResult);
      Long(result, RunWaiting(WorkKind::kDownload, "VM_AnanlysisAndDownload", kEndDownload,
                              [] { WaitDownloadPic(); }));
      return S_OK;
    }

    case 25:  // VM_UploadPic_Multi_thread
      VLOG("enter VM_UploadPic_Multi_thread");
      // The paths are captured by value when the lambda is built, before RunWaiting is entered, so
      // pictures added during the upload don't join it.
      Long(result, RunWaiting(WorkKind::kUpload, "VM_UploadPic_Multi_thread", kEndUpload,
                              [paths = NewPicturePaths()] { WaitUpload(paths); }));
      return S_OK;

    case 12:  // VM_ShowPic
      Long(result, ShowPic(Video(), pagePath));
      return S_OK;

    case 27:  // VM_SetPicMaxSize: kilobytes
      // Both variables must change together: VM_CheckCurrentPic compares against picLimitCopy,
      // while VM_SelectFile and VM_RetTooMaxFileInfo use nPicMaxSize.
      nPicMaxSize = theApp.picLimitCopy = args[0].lVal;
      nAllPicSize = args[1].lVal;
      VLOG("nPicMaxSize size is %d", nPicMaxSize);
      VLOG("nAllPicSize size is %d", nAllPicSize);
      Long(result, 0);
      return S_OK;

    case 43: {  // VM_SetFileMaxSize: megabytes of 1000 KB
      // The 1000LL makes the product 64-bit before it is clamped: 5 gives 5000, and 3000000 gives
      // 3000000000, which is cut to INT_MAX, 2147483647, instead of overflowing.
      int value = static_cast<int>(std::clamp<long long>(args[1].lVal * 1000LL, INT_MIN, INT_MAX));
      if (args[0].lVal == 1) {
        nPicMaxSize = theApp.picLimitCopy = value;
        VLOG("nPicMaxSize size is:[%d]", nPicMaxSize);
      } else {
        nFileMaxSize = theApp.fileLimitCopy = value;
        VLOG("nFileMaxSize size is:[%d]", nFileMaxSize);
      }
      Long(result, 0);
      return S_OK;
    }

    case 44:  // VM_SetAllFileMaxSize: megabytes of 1000 KB
      VLOG("old nAllPicSize is %d", nAllPicSize);
      // Writes the same total as the second argument of VM_SetPicMaxSize, but scaled: 2 is stored
      // as 2000 here and as 2 there.
      nAllPicSize = static_cast<int>(std::clamp<long long>(args[0].lVal * 1000LL, INT_MIN, INT_MAX));
      Long(result, 0);
      return S_OK;

    case 29:  // VM_CheckAllFile
      VLOG("enter VM_CheckAllFile");
      if (CheckAllPic(nAllPicSize)) {
        VLOG("m_videoDlg.CheckAllPic() is true");
        Long(result, 1);
      } else {
        Long(result, 0);
      }
      return S_OK;

    case 28: {  // VM_RetTooMaxFileInfo
      VLOG("enter VM_RetTooMaxFileInfo");
      std::wstring tag;
      // The array has exactly one element either way, so the page has to compare it with "NULL"
      // rather than test for an empty list.
      if (!FindOversizedPicture(nPicMaxSize, nFileMaxSize, &tag)) {
        tag = L"NULL";
        VLOG("no too max pic");
      }
      VLOG("size is %d", 1);
      return MakeStringArray({tag}, result);
    }

    case 34: {  // VM_CheckCurrentPic
      VLOG("enter VM_CheckCurrentPic");
      const std::wstring& last = theApp.lastPicture;
      int limit = IsPictureFile(last) ? theApp.picLimitCopy : theApp.fileLimitCopy;
      // The comparison is strict: with the starting limit of 2048, a file of 2048 KB answers 0 and
      // one of 2049 KB answers 1. With no last picture the size isn't read and the answer is 0.
      Long(result, !last.empty() && GetFileSizeKB(last) > limit ? 1 : 0);
      return S_OK;
    }

    case 16:  // VM_SetUploadParam
      Long(result, SetUploadParam(args[0].pdispVal, args[1].lVal));
      return S_OK;

    case 17:  // VM_UploadPic_Multi
      Long(result, UploadPicMulti());
      return S_OK;

    case 18:  // VM_ReturnFileInfo
      return MakeStringArray(ReturnFileInfo(), result);

    case 45:  // VM_ReturnFileType
      return MakeStringArray(ReturnFileType(), result);

    case 24:  // VM_ShowDownloadPic
      Long(result, ShowDownloadPic(Video()));
      return S_OK;

    case 32:  // VM_FormatPic
      VLOG("enter VM_FormatPic");
      Long(result, 0);
      return S_OK;

    case 36: {  // VM_CheckPathEmpty
      VLOG("enter VM_CheckPathEmpty");
      std::vector<std::wstring> files;
      ListFilesRecursive(pagePath, &files);
      VLOG("leave VM_CheckPathEmpty");
      Bool(result, files.empty());
      return S_OK;
    }

    case 40: {  // VM_CheckDev_thread
      VLOG("enter VM_CheckDev_thread");
      // Tested before done and g_deviceItems are touched, so a refused call doesn't disturb the
      // check that is still being waited for.
      if (CompletionOf(WorkKind::kCheck).waiting) {
        VLOG("VM_CheckDev_thread is already waiting");
        Long(result, -1);
        return S_OK;
      }
      CompletionOf(WorkKind::kCheck).done = 0;
      g_deviceItems.clear();
      VLOG("cnt is %d", static_cast<int>(args[1].lVal));
      g_deviceItems = ReadScriptArray(args[0].pdispVal, args[1].lVal);
      Video();  // the camera check's preview window belongs to this thread
      Long(result, RunWaiting(WorkKind::kCheck, "VM_CheckDev_thread", kEndCheckDev,
                              [this] { CheckDevWorker(this); }));
      return S_OK;
    }

    case 41: {  // VM_GetCheckInfo
      VLOG("enter VM_GetCheckInfo");
      // The placeholder keeps the returned list from being empty when no device passed or no check
      // has run.
      if (g_passedIndexes.empty()) g_passedIndexes.push_back(L"NULL");
      VLOG("size is %d", static_cast<int>(g_passedIndexes.size()));
      HRESULT hr = MakeStringArray(g_passedIndexes, result);
      g_passedIndexes.clear();  // a second call without a new check answers "NULL"
      VLOG("leave VM_GetCheckInfo");
      return hr;
    }

    case 42: {  // VM_SelectFile: the file dialog runs on a worker of its own
      int checked = 0;
      Video().CountCheckedPictures(&checked);
      // Kept for later: with bSpecialEditFlag set and a count of exactly 1, AddPicture replaces
      // the record checkedId instead of adding one, and RotateLastPicture redraws that record's
      // thumbnail.
      theApp.checkedCount = checked;
      if (checked > 1) {
        MessageBoxW(window(), L"图片替换时只能单张操作，请重新操作！", L"温馨提示", MB_OK);
        Long(result, -10);
        return S_OK;
      }
      VLOG("enter VM_SelectFile");
      try {
        SelectFileRequest request;
        request.owner = window();
        request.picMaxKB = nPicMaxSize;
        request.fileMaxKB = nFileMaxSize;
        request.replaceMode = theApp.bSpecialEditFlag && checked == 1;
        CMyVideo* dialog = &Video();
        // The worker holds the control (and with it the dialog) and the module;
        // its reference goes back through a courier of this thread, so a
        // control the page already let go is destroyed here, not on the worker.
        HWND courier = MakeReleaseCourier(static_cast<IDispatch*>(this));
        w32::ComPtr<IDispatch> self;
        // Without a courier, a ComPtr copied into the lambda holds the control for as long as the
        // worker runs.
        if (!courier) self = w32::ComPtr<IDispatch>(static_cast<IDispatch*>(this));
        // Shared by this call and the lambda. The lambda's copy goes after the thread's body has
        // ended, so the module is still held while the worker gives up the control.
        auto hold = std::make_shared<w32::ModuleHold>(moduleLife());
        try {
          std::thread([self, courier, hold, dialog, request]() mutable {
            SelectFileWorker(*dialog, request);
            if (courier) SendCourierHome(courier);
            self = nullptr;
          }).detach();
        } catch (...) {
          // No worker runs when std::thread throws, so the courier, and the reference it carries,
          // has to be sent from here. The rethrow leads to the outer catch, which answers -1.
          if (courier) SendCourierHome(courier);
          throw;
        }
        // 0 says that the worker has started, not that a file was chosen; the detached thread
        // reports nothing back through this result.
        Long(result, 0);
      } catch (...) {
        VLOG("VM_SelectFile failed");
        Long(result, -1);
      }
      return S_OK;
    }

    case 14: {  // VM_SetTypeList
      VLOG("enter VM_SetTypeList");
      Video().SetTypeList(ReadScriptArray(args[0].pdispVal, args[1].lVal));
      VLOG("leave VM_SetTypeList");
      return S_OK;
    }

    case 15: {  // VM_CheckPicAndType
      VLOG("enter VM_CheckPicAndType");
      bool bound = CheckPicturesBound();
      VLOG("VM_CheckPicAndType is %s", bound ? "true" : "false");
      Bool(result, bound);
      return S_OK;
    }

    case 22:  // VM_DeleteSelectItem
      VLOG("enter VM_DeleteSelectItem");
      Video().DeleteCheckedPictures();
      VLOG("leave VM_DeleteSelectItem");
      Long(result, 0);
      return S_OK;

    case 30:  // VM_SetEditFlag
      // With 0, AddDownloadedPicture colours server-kept pictures red instead of blue; other
      // values leave them blue.
      theApp.m_globleEditFlag = args[0].lVal;
      VLOG("theApp.m_globleEditFlag is %d", theApp.m_globleEditFlag);
      Long(result, 0);
      return S_OK;

    case 31:  // VM_SetPicRotate
      VLOG("enter VM_SetPicRotate, type is %d", static_cast<int>(args[0].lVal));
      // The answer is 0 even when no picture is checked or a rotation fails; the user sees a
      // message box only in the first case.
      Video().RotateCheckedPictures(args[0].lVal);
      Long(result, 0);
      return S_OK;

    case 33:  // VM_RotateLastPic
      Video().RotateLastPicture(args[0].lVal);
      Long(result, 0);
      return S_OK;

    case 35: {  // VM_CheckFileType
      VLOG("enter VM_CheckFileType");
      theApp.m_fileTypeList.clear();
      VLOG("cnt is %d", static_cast<int>(args[1].lVal));
      for (auto& text : ReadScriptArray(args[0].pdispVal, args[1].lVal))
        theApp.m_fileTypeList.push_back(text);
      Bool(result, CheckNewFileTypes());
      return S_OK;
    }

    case 37:  // VM_SetSpecialEditFlag
      // The argument runs opposite to the flag: 0 sets bSpecialEditFlag and disables check210, 1
      // clears it and enables the box again. Other values change neither, show a message and still
      // answer 0.
      if (args[0].lVal == 0) {
        theApp.bSpecialEditFlag = 1;
        Video().check210.EnableWindow(false);
      } else if (args[0].lVal == 1) {
        theApp.bSpecialEditFlag = 0;
        Video().check210.EnableWindow(true);
      } else {
        MessageBoxW(window(), L"启用失败，请检查参数类型！", nullptr, MB_OK);
      }
      Long(result, 0);
      return S_OK;

    case 46: {  // VM_CheckTypeAndPic
      VLOG("enter VM_CheckTypeAndPic");
      bool bound = CheckAllTypesBound(Video());
      VLOG("VM_CheckTypeAndPic is %s", bound ? "true" : "false");
      Bool(result, bound);
      return S_OK;
    }

    default:
      return Missing(e, result);
  }
}

}  // namespace velmora
