// Helpers of the camera methods that stand on their own: the child dialog's
// layout for a control size and the name of a black-and-white copy.
#pragma once

#include <w32/types.h>

#include <array>
#include <string>

namespace velmora {

class CVelmoraScannerCtrl;

// Where one of the child dialog's controls goes: its id and its rectangle
// in the dialog's client coordinates.
struct ControlPlace {
  int id;
  RECT rect;
};

// The places of controls 207, 208, 203, 204, 205, 206, 209 and 210 for the
// control's client rectangle: the preview and the thumbnails side by side
// above the binding panel, which keeps a fixed height at the bottom.
std::array<ControlPlace, 8> ChildControlPlaces(const RECT& client);

// The picture name with "_1" before its extension ("a\b.jpg" gives
// "a\b_1.jpg"; a name without an extension gets "_1" at its end). Dots in
// folder names are not extensions.
std::wstring BlackWhiteName(const std::wstring& picName);

// A control that goes away closes the camera it left open, so that no
// preview keeps painting into its windows.
void CloseOwnCamera(CVelmoraScannerCtrl& ctrl);

}  // namespace velmora
