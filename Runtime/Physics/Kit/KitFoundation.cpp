/*
 * Keeps the one live foundation and routes the solver's memory calls and the kit's error messages
 * to the callbacks it was made with. Creation installs the memory hooks before it allocates the
 * foundation itself; release clears the global pointer, but the hooks keep working through their
 * own allocator pointer.
 */
#include "Runtime/Physics/Kit/KitFoundation.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <new>

#include <LinearMath/btAlignedAllocator.h>


namespace PhysicsKit
{
namespace
{
Foundation* s_Foundation = nullptr;
bool s_ForceCreationFailure = false;
// The solver's hooks are process-wide and may free memory after the foundation went (objects the
// engine releases late), so they keep the last allocator they were given; it is a static of the engine.
std::atomic<AllocatorCallback*> s_Allocator{nullptr};

void* SolverAllocAligned(size_t size, int /*alignment: the solver asks for 16, which is what we give*/)
{
    AllocatorCallback* allocator = s_Allocator.load(std::memory_order_acquire);
    return allocator != nullptr ? allocator->allocate(size, "solver", __FILE__, __LINE__) : nullptr;
}

void* SolverAlloc(size_t size)
{
    return SolverAllocAligned(size, 16);
}

void SolverFree(void* pointer)
{
    if (pointer == nullptr)
        return;
    if (AllocatorCallback* allocator = s_Allocator.load(std::memory_order_acquire))
        allocator->deallocate(pointer);
}

void InstallSolverHooks(AllocatorCallback& allocator)
{
    // exchange returns the previous allocator, so only the first foundation registers the hooks; a
    // later one just swaps the pointer they read.
    if (s_Allocator.exchange(&allocator) == nullptr)
    {
        btAlignedAllocSetCustom(&SolverAlloc, &SolverFree);
        btAlignedAllocSetCustomAligned(&SolverAllocAligned, &SolverFree);
    }
}
} // namespace

Foundation* CreateFoundation(uint32_t version, AllocatorCallback& allocator, ErrorCallback& errors)
{
    if (s_ForceCreationFailure || version != kKitVersion || s_Foundation != nullptr)
        return nullptr;
    InstallSolverHooks(allocator);
    void* memory = allocator.allocate(sizeof(Foundation), "Foundation", __FILE__, __LINE__);
    // Running out of memory leaves s_Foundation null, so a later call may try again; the hooks
    // stay installed.
    if (memory == nullptr)
        return nullptr;
    s_Foundation = new (memory) Foundation(allocator, errors);
    return s_Foundation;
}

Foundation* GetFoundation()
{
    return s_Foundation;
}

void Foundation::release()
{
    // The destructor ends the life of m_Allocator, so the reference is copied out first to free
    // the memory afterwards.
    AllocatorCallback& allocator = m_Allocator;
    if (s_Foundation == this)
        s_Foundation = nullptr;
    this->~Foundation();
    allocator.deallocate(this);
}

void ReportError(ErrorCode code, const char* file, int line, const char* format, ...)
{
    Foundation* foundation = s_Foundation;
    if (foundation == nullptr || (foundation->getErrorLevel() & static_cast<uint32_t>(code)) == 0)
        return;
    // A longer message is cut to 511 characters and the terminator; vsnprintf never writes past
    // the buffer.
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    foundation->getErrorCallback().reportError(code, message, file, line);
}

void SetForceCreationFailure(bool fail)
{
    s_ForceCreationFailure = fail;
}

bool GetForceCreationFailure()
{
    return s_ForceCreationFailure;
}
} // namespace PhysicsKit
