// The standard camera interface's operations as the camera methods call
// them. Until the loader is part of the control, no library is bound: every
// open and check fails as it does for a missing library.
#pragma once

namespace velmora {

inline int InitTPRFormats() { return 0; }
inline int CheckTPRCam(int) { return -1; }
inline int OpenTPRCamera(int, int, int) { return -1; }
inline int CloseTPRCamera() { return 1; }
inline int ChangeTPRCamera() { return 0; }
inline void RotateTPRCamera(int) {}
inline int SetTPRDeskew(int) { return 1; }
inline int TakeTPRPic(const char*) { return 0; }
inline void SetTPRColorMode(int) {}

}  // namespace velmora
