#pragma once

#include <cstddef>
#include <new>
#include <utility>

// Every allocation of the GI kit goes through one process-wide allocator that the engine installs
// before any other kit call. Without one the kit allocates nothing (and says so once per call).
namespace GIKit
{
class IAllocator
{
public:
    virtual ~IAllocator() = default;
    // alignment is a power of two, at least 16 where the kit asks for it; null on failure.
    virtual void* Allocate(size_t size, size_t alignment, const char* label) = 0;
    virtual void Free(void* pointer) = 0;
};

// The system heap.
class AnsiAllocator : public IAllocator
{
public:
    void* Allocate(size_t size, size_t alignment, const char* label) override;
    void Free(void* pointer) override;
};

// Null uninstalls. Not locked: install before the kit's threads exist, uninstall after they ended.
void SetAllocator(IAllocator* allocator);
IAllocator* GetAllocator();

constexpr size_t kKitAlignment = 16;

void* KitAllocate(size_t size, size_t alignment, const char* label);
void KitFree(void* pointer);

template <class T, class... Args>
T* KitNew(const char* label, Args&&... args)
{
    void* storage = KitAllocate(sizeof(T), alignof(T) > kKitAlignment ? alignof(T) : kKitAlignment, label);
    if (storage == nullptr)
        return nullptr;
    return new (storage) T(std::forward<Args>(args)...);
}

template <class T>
void KitDelete(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    KitFree(object);
}
} // namespace GIKit
