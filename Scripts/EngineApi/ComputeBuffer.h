#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"

// A GPU buffer owned by script code through its first field (nativePtr, zero once released).
// Dispose or Release frees the native buffer at once and stops finalisation; a buffer left to the
// collector only logs a warning and forgets its pointer (the finaliser does not run on the frame
// loop, so it never reaches the device).
namespace TavixEngine
{
class ComputeBuffer : public System::Object
{
    VORTAN_CLASS(ComputeBuffer, System::Object)

public:
    // ArgumentException for a count <= 0 or a negative stride; the engine refuses a zero stride.
    ComputeBuffer(int32_t count, int32_t stride) : ComputeBuffer(count, stride, 0) {}
    ComputeBuffer(int32_t count, int32_t stride, int32_t type);

    void Dispose();
    void Release() { Dispose(); }
    void Finalize();
    // Uploads the array's elements at their marshalled size; NullReferenceException for a null array,
    // ArgumentException for an object that is not an array. (Arrays travel as objects: the runtime's
    // Array class has no C++ class of its own to register a parameter with.)
    void SetData(System::Object* data);
    static void CopyCount(ComputeBuffer* source, ComputeBuffer* destination, int32_t destinationOffset);

    void DisposeBuffer(bool disposing);
    static void InitBuffer(ComputeBuffer* buffer, int32_t count, int32_t stride, int32_t type);
    static void DestroyBuffer(ComputeBuffer* buffer);
    void InternalSetData(System::Object* data, int32_t elementSize);

    void* nativePtr;
};
} // namespace TavixEngine
