#pragma once

#include "Runtime/Foundation/Containers/String.h"

// The immediate-mode GUI's process-wide copy buffer, a plain string in memory. Main thread only:
// it has no lock.
core::string GetSystemCopyBuffer();
void SetSystemCopyBuffer(const core::string& text);
