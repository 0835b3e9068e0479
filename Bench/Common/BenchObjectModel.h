#pragma once

#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/TypeRegistry.h"

// The engine start's class steps, once for the benchmark run: what NewObject of an engine class
// needs when no earlier benchmark brought them up. classID is a class the caller makes.
inline void EnsureBenchObjectModel(int classID)
{
    if (GetTypeRegistry().TypeRecordForClassID(classID) != nullptr)
        return;
    RegisterAllNativeClasses();
    GetTypeRegistry().InitializeAllTypes();
    GetTypeRegistry().CallInitializeCallbacks();
}
