#pragma once

#include "Runtime/Foundation/Utilities/WeakPtr.h"

// One graphics-device buffer shared by reference count between the main thread and the render
// thread. Created with TAVIX_NEW under its label (Geometry for canvas and mesh buffers); the last
// Release frees it. The device buffer is owned by whoever made it (it deletes the buffer with the
// device before the last release).
class GfxBuffer;

class SharedGfxBuffer : public ThreadSharedObject
{
public:
    explicit SharedGfxBuffer(MemoryLabel label) : ThreadSharedObject(label) {}

    GfxBuffer* buffer = nullptr;
};
