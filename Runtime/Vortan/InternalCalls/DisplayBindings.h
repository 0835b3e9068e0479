#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanInternalCalls.h"

namespace System
{
class Object;
}

// Displays ("TavixEngine.Display"): sizes of the platform's screens by their native handle (0, and any
// handle that names no listed screen, answer for the main screen or 0 x 0), and the relative mouse
// position, which this platform does not have. Culling groups ("TavixEngine.CullingGroup"): releasing
// the engine group a script object holds.
VORTAN_DECLARE_INTERNAL_CALL(Display_GetSystemExtImpl,
                             "TavixEngine.Display::GetSystemExtImpl(System.IntPtr,System.Int32&,System.Int32&)",
                             void(void*, int32_t&, int32_t&))
VORTAN_DECLARE_INTERNAL_CALL(Display_GetRenderingExtImpl,
                             "TavixEngine.Display::GetRenderingExtImpl(System.IntPtr,System.Int32&,System.Int32&)",
                             void(void*, int32_t&, int32_t&))
VORTAN_DECLARE_INTERNAL_CALL(Display_RelativeMouseAtImpl,
                             "TavixEngine.Display::RelativeMouseAtImpl(System.Int32,System.Int32,System.Int32&,System.Int32&)",
                             int32_t(int32_t, int32_t, int32_t&, int32_t&))
VORTAN_DECLARE_INTERNAL_CALL(CullingGroup_Dispose, "TavixEngine.CullingGroup::Dispose()", void(System::Object*))
VORTAN_DECLARE_INTERNAL_CALL(CullingGroup_FinalizerFailure, "TavixEngine.CullingGroup::FinalizerFailure()",
                             void(System::Object*))
