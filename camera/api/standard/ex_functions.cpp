// The decorated ...Ex twins: the same bodies, logged under their own names.
#include "vistrel.h"

#include "api/standard/standard_calls.h"

// The text sits in one static buffer shared with GetDeviceName, so a call to either overwrites the
// earlier result.
const char* GetDeviceNameEx(int index) { return mvcam::standard::DeviceName("GetDeviceNameEx", index); }
int GetSizeEx() { return mvcam::standard::Size("GetSizeEx"); }
int GetHeightEx() { return mvcam::standard::Height("GetHeightEx"); }
int GetWidthEx() { return mvcam::standard::Width("GetWidthEx"); }
// The shared body ignores the name given here, and a null path reaches the capture as null.
int SaveImageEx(const char* path) { return mvcam::standard::SaveImage("SaveImageEx", path); }
int SetColorModeEx(int mode) { return mvcam::standard::SetColorMode("SetColorModeEx", mode); }
int SetRotateEx(int degrees) { return mvcam::standard::SetRotate("SetRotateEx", degrees); }
