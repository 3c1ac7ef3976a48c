// The dispatch table: every method's DISPID, parameters and result.
// long = VT_I4, string = VT_BSTR, array = the page's array object
// (VT_DISPATCH) followed by its count, VARIANT = a string array, bool =
// VARIANT_BOOL.
#include "dispatch_tables.h"

#include "scanner_ids.h"

namespace velmora {

// The table is built on the first call and lives until the process ends. That lifetime is needed
// because MakeClass keeps the table's address in the control class, which is itself a static. A
// row gives, in order, the DISPID, the name, the result type, the parameter types, the parameter
// names and the help string. A script call reaches the control as one of these entries through
// CallMethod, so a row has to agree with the C++ method behind it in its types and their order.
const w32::DispatchTable& ScannerMethods() {
  // Types and names are parallel lists and need the same length: VM_SetScanParam has six of each.
  // An array parameter takes two places, so VM_SetDevName lists three types for a type number and
  // one array: VT_I4, then VT_DISPATCH and VT_I4 for the array and its count. The numbers 1 to 46
  // are used without a gap and -552 is the standard DISPID of an about box. A client that bound
  // early holds the number and not the name, so an existing row must keep its DISPID.
  static const w32::DispatchTable table(DIID__DVelmoraScanner, L"_DVelmoraScanner", {
      {-552, L"AboutBox", VT_EMPTY, {}, {}, L"method AboutBox"},
      {1, L"VM_OpenCamera", VT_I4, {VT_I4, VT_I4, VT_I4}, {L"cameraType", L"cameraNum", L"resolutionNum"}, L"method VM_OpenCamera"},
      {2, L"VM_CloseCamera", VT_I4, {}, {}, L"method VM_CloseCamera"},
      {3, L"VM_SetRotate", VT_I4, {VT_I4}, {L"type"}, L"method VM_SetRotate"},
      {4, L"VM_SetPicDeskew", VT_I4, {VT_I4}, {L"type"}, L"method VM_SetPicDeskew"},
      {5, L"VM_ChangeCamera", VT_I4, {}, {}, L"method VM_ChangeCamera"},
      {6, L"VM_TakePic", VT_I4, {VT_BSTR}, {L"picName"}, L"method VM_TakePic"},
      {7, L"VM_SetThreshold", VT_I4, {VT_I4}, {L"type"}, L"method VM_SetThreshold"},
      {8, L"VM_InitScan", VT_I4, {}, {}, L"method VM_InitScan"},
      {9, L"VM_GetScanList", VT_VARIANT, {}, {}, L"method VM_GetScanList"},
      {10, L"VM_SetScanParam", VT_I4, {VT_BSTR, VT_I4, VT_I4, VT_I4, VT_I4, VT_BSTR}, {L"scannerName", L"format", L"color", L"side", L"resolution", L"picName"}, L"method VM_SetScanParam"},
      {11, L"VM_EndScan", VT_EMPTY, {}, {}, L"method VM_EndScan"},
      {12, L"VM_ShowPic", VT_I4, {VT_BSTR}, {L"pathName"}, L"method VM_ShowPic"},
      {13, L"VM_OpenDevice", VT_I4, {VT_BSTR}, {L"scannerName"}, L"method VM_OpenDevice"},
      {14, L"VM_SetTypeList", VT_EMPTY, {VT_DISPATCH, VT_I4}, {L"TypeName", L"Count"}, L"method VM_SetTypeList"},
      {15, L"VM_CheckPicAndType", VT_BOOL, {}, {}, L"method VM_CheckPicAndType"},
      {16, L"VM_SetUploadParam", VT_I4, {VT_DISPATCH, VT_I4}, {L"param", L"Count"}, L"method VM_SetUploadParam"},
      {17, L"VM_UploadPic_Multi", VT_I4, {}, {}, L"method VM_UploadPic_Multi"},
      {18, L"VM_ReturnFileInfo", VT_VARIANT, {}, {}, L"method VM_ReturnFileInfo"},
      {19, L"VM_GetErrorMsg", VT_VARIANT, {}, {}, L"method VM_GetErrorMsg"},
      {20, L"VM_DeletePath", VT_I4, {VT_BSTR}, {L"pathName"}, L"method VM_DeletePath"},
      {21, L"VM_CheckOcx", VT_I4, {}, {}, L"method VM_CheckOcx"},
      {22, L"VM_DeleteSelectItem", VT_I4, {}, {}, L"method VM_DeleteSelectItem"},
      {23, L"VM_AnanlysisAndDownload", VT_I4, {VT_DISPATCH, VT_I4}, {L"param", L"Count"}, L"method VM_AnanlysisAndDownload"},
      {24, L"VM_ShowDownloadPic", VT_I4, {}, {}, L"method VM_ShowDownloadPic"},
      {25, L"VM_UploadPic_Multi_thread", VT_I4, {}, {}, L"method VM_UploadPic_Multi_thread"},
      {26, L"VM_GetVersion", VT_VARIANT, {}, {}, L"method VM_GetVersion"},
      {27, L"VM_SetPicMaxSize", VT_I4, {VT_I4, VT_I4}, {L"size", L"allSize"}, L"method VM_SetPicMaxSize"},
      {28, L"VM_RetTooMaxFileInfo", VT_VARIANT, {}, {}, L"method VM_RetTooMaxFileInfo"},
      {29, L"VM_CheckAllFile", VT_I4, {}, {}, L"method VM_CheckAllFile"},
      {30, L"VM_SetEditFlag", VT_I4, {VT_I4}, {L"type"}, L"method VM_SetEditFlag"},
      {31, L"VM_SetPicRotate", VT_I4, {VT_I4}, {L"type"}, L"method VM_SetPicRotate"},
      {32, L"VM_FormatPic", VT_I4, {}, {}, L"method VM_FormatPic"},
      {33, L"VM_RotateLastPic", VT_I4, {VT_I4}, {L"type"}, L"method VM_RotateLastPic"},
      {34, L"VM_CheckCurrentPic", VT_I4, {}, {}, L"method VM_CheckCurrentPic"},
      {35, L"VM_CheckFileType", VT_BOOL, {VT_DISPATCH, VT_I4}, {L"param", L"Count"}, L"method VM_CheckFileType"},
      {36, L"VM_CheckPathEmpty", VT_BOOL, {VT_BSTR}, {L"pathName"}, L"method VM_CheckPathEmpty"},
      {37, L"VM_SetSpecialEditFlag", VT_I4, {VT_I4}, {L"type"}, L"method VM_SetSpecialEditFlag"},
      {38, L"VM_GetDevName", VT_VARIANT, {VT_I4}, {L"type"}, L"method VM_GetDevName"},
      {39, L"VM_SetDevName", VT_I4, {VT_I4, VT_DISPATCH, VT_I4}, {L"type", L"param", L"Count"}, L"method VM_SetDevName"},
      {40, L"VM_CheckDev_thread", VT_I4, {VT_DISPATCH, VT_I4}, {L"param", L"Count"}, L"method VM_CheckDev_thread"},
      {41, L"VM_GetCheckInfo", VT_VARIANT, {}, {}, L"method VM_GetCheckInfo"},
      {42, L"VM_SelectFile", VT_I4, {}, {}, L"method VM_SelectFile"},
      {43, L"VM_SetFileMaxSize", VT_I4, {VT_I4, VT_I4}, {L"type", L"size"}, L"method VM_SetFileMaxSize"},
      {44, L"VM_SetAllFileMaxSize", VT_I4, {VT_I4}, {L"allSize"}, L"method VM_SetAllFileMaxSize"},
      {45, L"VM_ReturnFileType", VT_VARIANT, {}, {}, L"method VM_ReturnFileType"},
      {46, L"VM_CheckTypeAndPic", VT_BOOL, {}, {}, L"method VM_CheckTypeAndPic"},
  });
  // The caller gets a reference to the one shared table, so its address may be stored.
  return table;
}

// Describes the notifications a page can receive, kept in a static for the same reason as the
// methods. Their DISPIDs are named constants because the code that fires an event needs the same
// number: RunWaiting is handed one and passes it to FireEvent with the result of the finished
// work.
const w32::DispatchTable& ScannerEvents() {
  // The events share one shape, a single VT_I4 named "type", which matches the one int that
  // RunWaiting fires. A further parameter here would also need a change there.
  static const w32::DispatchTable table(DIID__DVelmoraScannerEvents, L"_DVelmoraScannerEvents", {
      {kEndUpload, L"EndUpload", VT_EMPTY, {VT_I4}, {L"type"}, L"event EndUpload"},
      {kEndDownload, L"EndDownload", VT_EMPTY, {VT_I4}, {L"type"}, L"event EndDownload"},
      {kEndCheckDev, L"EndCheckDev", VT_EMPTY, {VT_I4}, {L"type"}, L"event EndCheckDev"},
  });
  // The reference stays valid for the life of the process, as MakeClass stores this address in
  // c.events.
  return table;
}

}  // namespace velmora
