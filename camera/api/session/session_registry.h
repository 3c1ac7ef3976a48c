// The library-wide values around the session: the session itself and the
// standard camera interface's current device index.
#pragma once

namespace mvcam {

class CMVCameraInterfacePrivate;

// Null before the first M_InitDevice and after M_ReleaseDevice.
CMVCameraInterfacePrivate* CurrentSession();
// The session, created when there is none.
CMVCameraInterfacePrivate& EnsureSession();
// Destroys the session; false when there was none. A session still there
// when the library is unloaded or the process exits is destroyed then.
bool DestroySession();

// 0 at load; the slot that the standard interface's functions without a
// device argument work on (-1 after CloseCamera).
int CurrentDeviceIndex();
void SetCurrentDeviceIndex(int index);

}  // namespace mvcam
