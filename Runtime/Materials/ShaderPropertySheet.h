#pragma once

#include "Runtime/Foundation/Utilities/WeakPtr.h"

// A set of shader property values, shared between the main thread and render jobs by reference
// count. Created with TAVIX_NEW under its label (Shader for pooled and per-renderer sheets); the
// last Release frees it. The property values arrive with the shader subsystem.
class ShaderPropertySheet : public ThreadSharedObject
{
public:
    explicit ShaderPropertySheet(MemoryLabel label) : ThreadSharedObject(label) {}
};
