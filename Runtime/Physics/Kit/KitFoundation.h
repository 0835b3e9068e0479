#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Physics/Kit/KitTypes.h"

// The kit's foundation: the two callbacks the engine hands it (memory and messages) and the error
// level. Every solver allocation goes through the allocator callback (16-byte aligned); the kit's own
// parameter checks report through the error callback with their file and line.
namespace PhysicsKit
{
class AllocatorCallback
{
public:
    virtual ~AllocatorCallback() = default;
    // size bytes, 16-byte aligned; typeName, file and line describe the caller.
    virtual void* allocate(size_t size, const char* typeName, const char* file, int line) = 0;
    virtual void deallocate(void* pointer) = 0;
};

class ErrorCallback
{
public:
    virtual ~ErrorCallback() = default;
    virtual void reportError(int32_t code, const char* message, const char* file, int line) = 0;
};

// Any thread may call the callbacks; the foundation itself is made and released on the main thread.
class Foundation
{
public:
    // The codes not in the mask are never reported.
    void setErrorLevel(uint32_t mask) { m_ErrorLevel = mask; }
    uint32_t getErrorLevel() const { return m_ErrorLevel; }
    AllocatorCallback& getAllocatorCallback() { return m_Allocator; }
    ErrorCallback& getErrorCallback() { return m_Errors; }
    void release();

private:
    friend Foundation* CreateFoundation(uint32_t, AllocatorCallback&, ErrorCallback&);
    Foundation(AllocatorCallback& allocator, ErrorCallback& errors) : m_Allocator(allocator), m_Errors(errors) {}

    AllocatorCallback& m_Allocator;
    ErrorCallback& m_Errors;
    uint32_t m_ErrorLevel = 0xFFFFFFFFu;
};

// Null for a wrong version, a second foundation, or while creation failure is forced.
Foundation* CreateFoundation(uint32_t version, AllocatorCallback& allocator, ErrorCallback& errors);
Foundation* GetFoundation();

// Reports through the current foundation (nothing without one, or when the level masks the code).
void ReportError(ErrorCode code, const char* file, int line, const char* format, ...);

// Tests: makes foundation and physics creation fail, so the engine's "kit not up" paths can run.
void SetForceCreationFailure(bool fail);
bool GetForceCreationFailure();
} // namespace PhysicsKit

#define KIT_REPORT_INVALID_PARAMETER(...) \
    ::PhysicsKit::ReportError(::PhysicsKit::kErrorInvalidParameter, __FILE__, __LINE__, __VA_ARGS__)
