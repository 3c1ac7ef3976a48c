// The COM core of the platform layer: GUIDs, IUnknown and IDispatch,
// reference counting helpers, BSTR, VARIANT, per-thread initialisation and
// the in-process class registry.
#pragma once

#include <w32/com/bstr.h>
#include <w32/com/com_object.h>
#include <w32/com/com_ptr.h>
#include <w32/com/dispatch.h>
#include <w32/com/guid.h>
#include <w32/com/runtime.h>
#include <w32/com/unknown.h>
#include <w32/com/variant.h>
