#pragma once

#include "Platform/ScriptRuntime/VortanInternalCalls.h"

// The clock values scripts read ("TavixEngine.Time"), from the time manager in slot 7; before it is
// loaded every value reads as 0.
VORTAN_DECLARE_INTERNAL_CALL(Time_get_time, "TavixEngine.Time::get_time()", float())
VORTAN_DECLARE_INTERNAL_CALL(Time_get_timeSinceLevelLoad, "TavixEngine.Time::get_timeSinceLevelLoad()", float())
VORTAN_DECLARE_INTERNAL_CALL(Time_get_deltaTime, "TavixEngine.Time::get_deltaTime()", float())
VORTAN_DECLARE_INTERNAL_CALL(Time_get_unscaledTime, "TavixEngine.Time::get_unscaledTime()", float())
VORTAN_DECLARE_INTERNAL_CALL(Time_get_unscaledDeltaTime, "TavixEngine.Time::get_unscaledDeltaTime()", float())
VORTAN_DECLARE_INTERNAL_CALL(Time_get_frameCount, "TavixEngine.Time::get_frameCount()", int32_t())
VORTAN_DECLARE_INTERNAL_CALL(Time_get_realtimeSinceStartup, "TavixEngine.Time::get_realtimeSinceStartup()", float())
