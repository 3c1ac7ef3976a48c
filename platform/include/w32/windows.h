// Umbrella header of the platform layer: the Windows-shaped API that the
// libraries are written against. Each area's header can also be included alone.
#pragma once

#include <w32/types.h>
#include <w32/error.h>
#include <w32/hresult.h>
#include <w32/handle.h>
#if __has_include(<w32/memory.h>)
#include <w32/memory.h>
#endif
#if __has_include(<w32/text.h>)
#include <w32/text.h>
#endif
#if __has_include(<w32/fs.h>)
#include <w32/fs.h>
#endif
#if __has_include(<w32/profile.h>)
#include <w32/profile.h>
#endif
#if __has_include(<w32/env.h>)
#include <w32/env.h>
#endif
#if __has_include(<w32/sync.h>)
#include <w32/sync.h>
#endif
#if __has_include(<w32/file_mapping.h>)
#include <w32/file_mapping.h>
#endif
#if __has_include(<w32/module.h>)
#include <w32/module.h>
#endif
#if __has_include(<w32/reg.h>)
#include <w32/reg.h>
#endif
#if __has_include(<w32/log.h>)
#include <w32/log.h>
#endif
#if __has_include(<w32/com.h>)
#include <w32/com.h>
#endif
#if __has_include(<w32/user.h>)
#include <w32/user.h>
#endif
#if __has_include(<w32/gdi.h>)
#include <w32/gdi.h>
#endif
#if __has_include(<w32/imaging.h>)
#include <w32/imaging.h>
#endif
#if __has_include(<w32/ui.h>)
#include <w32/ui.h>
#endif
#if __has_include(<w32/net.h>)
#include <w32/net.h>
#endif
#if __has_include(<w32/hid.h>)
#include <w32/hid.h>
#endif
#if __has_include(<w32/serial.h>)
#include <w32/serial.h>
#endif
#if __has_include(<w32/svc.h>)
#include <w32/svc.h>
#endif
