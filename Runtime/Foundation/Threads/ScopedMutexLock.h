#pragma once

#include "Runtime/Foundation/Threads/Mutex.h"

// The scoped guard under the name the platform layer uses: holds the mutex locked for its lifetime.
using ScopedMutexLock = Mutex::AutoLock;
