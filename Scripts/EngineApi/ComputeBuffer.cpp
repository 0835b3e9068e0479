/*
 * Gives script code ownership of a GPU buffer through a single native pointer. The constructor
 * checks its arguments and has the engine create the buffer; uploads and count copies then pass
 * through bindings. Explicit disposal destroys the buffer and cancels finalisation, while the
 * finaliser path only warns and clears the pointer.
 */
#include "Scripts/EngineApi/ComputeBuffer.h"

#include "Platform/ScriptRuntime/VortanCollector.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Platform/ScriptRuntime/VortanMetadata.h"
#include "Runtime/Vortan/InternalCalls/MaterialBindings.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Logging.h"

using namespace TavixEngine;

// One pointer after a 16-byte object header, so 24 bytes where pointers take 8. Adding a field
// breaks the build here, a reminder that native code depends on this layout.
static_assert(sizeof(ComputeBuffer) == 16 + sizeof(void*), "the native buffer is the first field");

namespace
{
constexpr const char* kLeakWarning =
    "A ComputeBuffer was collected without Release or Dispose; release compute buffers when done with them.";

// Being noreturn, it lets callers use it as a guard with no return or else after it.
[[noreturn]] void RaiseArgument(const char* parameterName, const char* message)
{
    System::ArgumentException* exception = VortanNewException<System::ArgumentException>(message);
    exception->_paramName = System::String::New(parameterName);
    VortanApiRaiseException(exception);
}
} // namespace

VORTAN_CLASS_BEGIN(TavixEngine::ComputeBuffer, kImage, "TavixEngine", "ComputeBuffer", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(nativePtr, kVortanFieldAttrPrivate);
    VORTAN_METHOD(Dispose, kVortanMethodAttrPublic);
    VORTAN_METHOD(Release, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(DisposeBuffer, "Dispose", kVortanMethodAttrPrivate);
    VORTAN_METHOD(SetData, kVortanMethodAttrPublic);
    VORTAN_METHOD(CopyCount, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(InitBuffer, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(DestroyBuffer, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(InternalSetData, kVortanMethodAttrPrivate);
    VORTAN_FINALIZER();
VORTAN_CLASS_END()

ComputeBuffer::ComputeBuffer(int32_t count, int32_t stride, int32_t type)
{
    if (count <= 0)
        RaiseArgument("count", "Attempting to create a zero length compute buffer");
    if (stride < 0)
        RaiseArgument("stride", "Attempting to create a compute buffer with a negative stride");
    // Cleared before the engine call, so if creation raises, a later finaliser sees null and logs
    // no leak warning.
    nativePtr = nullptr;
    InitBuffer(this, count, stride, type);
}

void ComputeBuffer::Dispose()
{
    // Suppression comes second: an exception out of DisposeBuffer leaves the finaliser in place.
    DisposeBuffer(true);
    VortanCollectorSuppressFinalizer(this);
}

void ComputeBuffer::Finalize()
{
    DisposeBuffer(false);
}

void ComputeBuffer::DisposeBuffer(bool disposing)
{
    // Only an explicit disposal may call into the engine. That branch does not test nativePtr, so
    // a repeated Dispose calls DestroyBuffer again with the pointer already null.
    if (disposing)
        DestroyBuffer(this);
    else if (nativePtr != nullptr)
        Debug::LogWarning(System::String::New(kLeakWarning));
    nativePtr = nullptr;
}

void ComputeBuffer::SetData(System::Object* data)
{
    VortanClass* arrayClass = VortanNotNull(data)->m_VortanClass;
    // This must precede the element size query, which is meaningful only for an array class.
    if (arrayClass->kind != kVortanClassArray)
        RaiseArgument("data", "The data must be an array");
    InternalSetData(data, VortanApiArrayElementSize(arrayClass));
}

void ComputeBuffer::CopyCount(ComputeBuffer* source, ComputeBuffer* destination, int32_t destinationOffset)
{
    VortanCallInternal<ComputeBuffer_CopyCount>(source, destination, destinationOffset);
}

void ComputeBuffer::InitBuffer(ComputeBuffer* buffer, int32_t count, int32_t stride, int32_t type)
{
    VortanCallInternal<ComputeBuffer_InitBuffer>(buffer, count, stride, type);
}

void ComputeBuffer::DestroyBuffer(ComputeBuffer* buffer)
{
    VortanCallInternal<ComputeBuffer_DestroyBuffer>(buffer);
}

void ComputeBuffer::InternalSetData(System::Object* data, int32_t elementSize)
{
    // Scripts can reach this method without SetData, so the array check is repeated before the
    // unchecked cast. Null is let through to the binding here, whereas SetData rejects it.
    if (data != nullptr && data->m_VortanClass->kind != kVortanClassArray)
        RaiseArgument("data", "The data must be an array");
    VortanCallInternal<ComputeBuffer_InternalSetData>(this, static_cast<System::Array*>(data), elementSize);
}
