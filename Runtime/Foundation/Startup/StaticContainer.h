#pragma once

#include <cstdint>
#include <type_traits>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"

// A container that lives in static storage only as a record: the container itself is allocated
// under the record's label once the engine asks for it, so nothing is allocated before the memory
// manager exists, and the registered cleanup callback destroys it at shutdown.
struct StaticContainerRecord
{
    void* instance;
    MemoryLabel label;
    int32_t alignment;
    char name[32];
    char areaName[32];
};

enum StaticContainerCreateMode : int
{
    kStaticContainerCreateNow = 0,
    kStaticContainerCreateAtInit = 1,     // by an init callback at runtime initialisation
    kStaticContainerCreateOnFirstUse = 2, // by its owner, through CreateStaticContainer
};

// A standard container whose allocator can be bound to a label.
template <class Container>
concept LabelBoundContainer = requires { typename Container::allocator_type; } &&
                              std::is_constructible_v<typename Container::allocator_type, MemoryLabel>;

// The typed handle a unit keeps: constant-initialise it as {{nullptr, label, alignment}}.
template <class Container>
struct StaticContainer
{
    StaticContainerRecord record;

    // Null before creation and after cleanup.
    Container* Get() const { return static_cast<Container*>(record.instance); }
};

// Copies the names (cut to 31 characters) and registers the callbacks for the create mode; any mode
// other than 0 and 1 registers no init callback. Every mode registers the destroying cleanup.
void RegisterStaticContainerRecord(StaticContainerRecord& record, const char* name, const char* areaName,
                                   InitCleanupCallback create, InitCleanupCallback destroy, int createMode, int order);

// Creates the container unless it exists; answers it (null when the allocation failed). A standard
// container whose allocator takes a label gets one bound to the record's label, so its nodes live
// under that label too. Not locked: an owner that creates on first use does so on one thread.
template <class Container>
Container* CreateStaticContainer(StaticContainer<Container>& container)
{
    StaticContainerRecord& record = container.record;
    if (record.instance != nullptr)
        return container.Get();
    const int alignment = record.alignment > static_cast<int>(alignof(Container)) ? record.alignment
                                                                                  : static_cast<int>(alignof(Container));
    if constexpr (LabelBoundContainer<Container>)
    {
        using Allocator = typename Container::allocator_type;
        record.instance = NewWithLabel<Container>(record.label, alignment, "", __LINE__, Allocator(record.label));
    }
    else
    {
        record.instance = NewWithLabel<Container>(record.label, alignment, "", __LINE__);
    }
    return container.Get();
}

// Destroys the elements and the container, both under the record's label, and forgets it.
template <class Container>
void DestroyStaticContainer(StaticContainer<Container>& container)
{
    DeleteWithLabel(container.Get(), container.record.label);
    container.record.instance = nullptr;
}

template <class Container>
void RegisterStaticContainer(StaticContainer<Container>& container, const char* name, const char* areaName,
                             int createMode, int order)
{
    // The callbacks receive the record's address, which is the handle's (the record is its first member).
    static_assert(std::is_standard_layout_v<StaticContainer<Container>>);
    const InitCleanupCallback create = [](void* userData) {
        CreateStaticContainer(*static_cast<StaticContainer<Container>*>(userData));
    };
    const InitCleanupCallback destroy = [](void* userData) {
        DestroyStaticContainer(*static_cast<StaticContainer<Container>*>(userData));
    };
    if (createMode == kStaticContainerCreateNow)
        CreateStaticContainer(container);
    RegisterStaticContainerRecord(container.record, name, areaName, create, destroy, createMode, order);
}

// Registers one static container from a static initialiser.
template <class Container>
class StaticContainerRegistrar
{
public:
    StaticContainerRegistrar(StaticContainer<Container>& container, const char* name, const char* areaName,
                             int createMode, int order = 0)
    {
        RegisterStaticContainer(container, name, areaName, createMode, order);
    }
};
