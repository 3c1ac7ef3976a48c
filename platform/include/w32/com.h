// The COM core of the platform layer: GUIDs, IUnknown and IDispatch,
// reference counting helpers, BSTR, VARIANT, per-thread initialisation and
// the in-process class registry; SAFEARRAYs, table-driven dispatch with its
// type information, connection points. The base of ActiveX-style controls
// is in <w32/com/control.h>.
#pragma once

#include <w32/com/bstr.h>
#include <w32/com/com_object.h>
#include <w32/com/com_ptr.h>
#include <w32/com/connection_points.h>
#include <w32/com/dispatch.h>
#include <w32/com/dispatch_table.h>
#include <w32/com/guid.h>
#include <w32/com/runtime.h>
#include <w32/com/safearray.h>
#include <w32/com/typeinfo.h>
#include <w32/com/unknown.h>
#include <w32/com/variant.h>
