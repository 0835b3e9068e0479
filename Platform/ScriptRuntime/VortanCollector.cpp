#include "Platform/ScriptRuntime/VortanCollector.h"

#include <cstring>
#include <mutex>

#define GC_THREADS
#include <gc/gc.h>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanMetadata.h"

namespace
{
std::once_flag g_CollectorStarted;

// The process's main thread starts the collector before main runs, so that it is the thread the
// collector knows from the start.
struct CollectorStartAtLoad
{
    CollectorStartAtLoad() { VortanCollectorEnsureStarted(); }
} s_CollectorStartAtLoad;

VortanMethod* FindFinalizer(const VortanClass* klass)
{
    for (; klass != nullptr; klass = klass->parent)
    {
        if (klass->finalizer != nullptr)
            return klass->finalizer;
    }
    return nullptr;
}

void RunFinalizer(void* object, void*)
{
    System::Object* managed = static_cast<System::Object*>(object);
    VortanMethod* finalizer = FindFinalizer(managed->m_VortanClass);
    if (finalizer == nullptr)
        return;
    System::Exception* exception = nullptr;
    VortanApiRuntimeInvoke(finalizer, managed, nullptr, &exception);
    if (exception != nullptr)
        VortanApiUnhandledException(exception);
}
} // namespace

void VortanCollectorEnsureStarted()
{
    std::call_once(g_CollectorStarted, [] {
        GC_INIT();
        GC_allow_register_threads();
        // Finalizers wait in the collector's queue until the main thread runs them at a safe point.
        GC_set_finalize_on_demand(1);
    });
}

void* VortanCollectorAllocate(std::size_t bytes, bool pointerFree)
{
    VortanCollectorEnsureStarted();
    if (!pointerFree)
        return GC_MALLOC(bytes); // zeroed by the collector
    void* memory = GC_MALLOC_ATOMIC(bytes);
    if (memory != nullptr)
        std::memset(memory, 0, bytes);
    return memory;
}

void* VortanCollectorAllocatePointerFreeForOverwrite(std::size_t bytes)
{
    VortanCollectorEnsureStarted();
    return GC_MALLOC_ATOMIC(bytes);
}

void* VortanCollectorAllocateTraced(std::size_t bytes)
{
    VortanCollectorEnsureStarted();
    return GC_MALLOC_UNCOLLECTABLE(bytes);
}

void VortanCollectorFreeTraced(void* memory)
{
    if (memory != nullptr)
        GC_FREE(memory);
}

bool VortanCollectorOwnsObjectStart(const void* pointer)
{
    return pointer != nullptr && GC_base(const_cast<void*>(pointer)) == pointer;
}

void VortanCollectorRegisterFinalizer(System::Object* object)
{
    GC_REGISTER_FINALIZER_NO_ORDER(object, &RunFinalizer, nullptr, nullptr, nullptr);
}

void VortanCollectorSuppressFinalizer(System::Object* object)
{
    if (object != nullptr && object->m_VortanClass->hasFinalizer)
        GC_REGISTER_FINALIZER_NO_ORDER(object, nullptr, nullptr, nullptr, nullptr);
}

bool VortanCollectorRegisterCurrentThread()
{
    VortanCollectorEnsureStarted();
    if (GC_thread_is_registered())
        return false;
    GC_stack_base stackBase;
    if (GC_get_stack_base(&stackBase) != GC_SUCCESS)
        return false;
    return GC_register_my_thread(&stackBase) == GC_SUCCESS;
}

void VortanCollectorUnregisterCurrentThread()
{
    GC_unregister_my_thread();
}

void VortanApiGCCollect()
{
    VortanCollectorEnsureStarted();
    GC_gcollect();
}

int VortanApiGCRunPendingFinalizers()
{
    if (!VortanApiIsMainThread())
        return 0;
    return GC_invoke_finalizers();
}

size_t VortanApiGCGetHeapSize()
{
    return GC_get_heap_size();
}

size_t VortanApiGCGetTotalAllocatedBytes()
{
    return GC_get_total_bytes();
}
