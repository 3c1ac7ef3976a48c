/*
 * Describes the camera control to scripting callers as two tables, one of methods and one of
 * events, each built on first use and then handed out by reference for the life of the module. The
 * control's class description stores their addresses, and its CallMethod switches on the ids
 * listed here, so an id or argument list has to change in both places together.
 */
#include "dispatch_table.h"

#include "gpy_ids.h"

namespace kavctrl {

// Out parameters of the dual interface are the methods' results here.
const w32::DispatchTable& GpyMethods() {
  // Argument types and names stand in declared order, the order CallMethod indexes: for
  // StartPlay2, args[0] is bVertical and args[1] is dev_id.
  static const w32::DispatchTable table(IID_IGpyCamera, L"IGpyCamera", {
      {1, L"GetVersion", VT_BSTR, {}, {}, L"method GetVersion"},
      {2, L"StartPlay2", VT_EMPTY, {VT_I4, VT_I4}, {L"bVertical", L"dev_id"}, L"method StartPlay2"},
      {3, L"StopPlay", VT_EMPTY, {}, {}, L"method StopPlay"},
      {4, L"openPropertyPage", VT_EMPTY, {}, {}, L"method openPropertyPage"},
      {5, L"SetRotate", VT_EMPTY, {VT_I4}, {L"rotation"}, L"method SetRotate"},
      {6, L"SetColorMode", VT_EMPTY, {VT_I4}, {L"color_mode"}, L"method SetColorMode"},
      {7, L"TakePictures", VT_EMPTY, {VT_I4, VT_BSTR}, {L"color_mode", L"filepath"}, L"method TakePictures"},
      {8, L"saveToPdf", VT_EMPTY, {VT_BSTR, VT_I4, VT_BSTR, VT_BSTR, VT_BSTR, VT_BSTR},
       {L"pdfPath", L"imgCount", L"imgpath1", L"imgpath2", L"imgpath3", L"imgpath4"}, L"method saveToPdf"},
      {9, L"scanQR", VT_BSTR, {VT_BSTR}, {L"imgpath"}, L"method scanQR"},
      {10, L"SetAutoDeskew", VT_EMPTY, {VT_I4}, {L"rotateCrop"}, L"method SetAutoDeskew"},
      {11, L"SetJPEGQt", VT_EMPTY, {VT_I4}, {L"nQt"}, L"method SetJPEGQt"},
  });
  return table;
}

const w32::DispatchTable& GpyEvents() {
  static const w32::DispatchTable table(DIID__IGpyCameraEvents, L"_IGpyCameraEvents", {});
  return table;
}

}  // namespace kavctrl
