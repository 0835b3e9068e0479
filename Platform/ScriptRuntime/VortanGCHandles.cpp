#include <mutex>
#include <vector>

#define GC_THREADS
#include <gc/gc.h>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanCollector.h"

// Handle tables. A handle is (slot + 1) << 2 | kind, so 0 is never a handle. Strong and pinned handles
// keep their targets in traced memory (scanned, never collected); weak handles keep theirs in memory
// the collector does not scan, as disappearing links that it clears when the target dies. Slots live
// in fixed chunks that never move, since the collector holds the addresses of the weak links.
namespace
{
enum HandleKind : uint32_t
{
    kWeak = 0,
    kStrong = 2,
    kPinned = 3,
};

constexpr uint32_t kChunkSlots = 1024;
constexpr uint32_t kMaxSlots = (0xFFFFFFFFu >> 2) - 1;

class HandleTable
{
public:
    explicit HandleTable(bool weak) : m_Weak(weak) {}

    // A free slot holding the object; false when the table is full or out of memory.
    bool Allocate(System::Object* object, uint32_t& slot)
    {
        if (!m_Free.empty())
        {
            slot = m_Free.back();
            m_Free.pop_back();
        }
        else
        {
            if (m_Used.size() >= kMaxSlots)
                return false;
            if (m_Used.size() % kChunkSlots == 0)
            {
                void* chunk = m_Weak ? GC_MALLOC_ATOMIC_UNCOLLECTABLE(kChunkSlots * sizeof(void*))
                                     : VortanCollectorAllocateTraced(kChunkSlots * sizeof(void*));
                if (chunk == nullptr)
                    return false;
                m_Chunks.push_back(static_cast<void**>(chunk));
            }
            slot = static_cast<uint32_t>(m_Used.size());
            m_Used.push_back(false);
        }
        m_Used[slot] = true;
        void** link = Link(slot);
        *link = object;
        // Only collector objects can disappear; anything else simply stays until freed.
        if (m_Weak && VortanCollectorOwnsObjectStart(object))
            GC_GENERAL_REGISTER_DISAPPEARING_LINK(link, object);
        ++m_Count;
        return true;
    }

    bool IsLive(uint32_t slot) const { return slot < m_Used.size() && m_Used[slot]; }

    System::Object* Target(uint32_t slot)
    {
        void** link = Link(slot);
        if (!m_Weak)
            return static_cast<System::Object*>(*link);
        // Read under the collector's lock, so a collection cannot clear the link between the read
        // and the moment the target is safely on this thread's stack.
        return static_cast<System::Object*>(GC_call_with_alloc_lock(&ReadLink, link));
    }

    void Free(uint32_t slot)
    {
        void** link = Link(slot);
        if (m_Weak)
            GC_unregister_disappearing_link(link);
        *link = nullptr;
        m_Used[slot] = false;
        m_Free.push_back(slot);
        --m_Count;
    }

    int Count() const { return m_Count; }

private:
    static void* ReadLink(void* link) { return *static_cast<void**>(link); }
    void** Link(uint32_t slot) { return m_Chunks[slot / kChunkSlots] + slot % kChunkSlots; }

    bool m_Weak;
    std::vector<void**> m_Chunks;
    std::vector<bool> m_Used;
    std::vector<uint32_t> m_Free;
    int m_Count = 0;
};

struct Handles
{
    std::mutex mutex;
    HandleTable strong{false};
    HandleTable weak{true};
};

Handles& GetHandles()
{
    // Never destroyed: the layer is used until the process ends, past the engine's memory shutdown.
    static Handles* const s_Handles = new Handles;
    return *s_Handles;
}

HandleTable* TableFor(Handles& handles, VortanGCHandle handle, uint32_t& slot)
{
    if (handle == 0 || handle == 0xFFFFFFFFu)
        return nullptr;
    slot = (handle >> 2) - 1;
    HandleTable* table = (handle & 3u) == kWeak ? &handles.weak : (handle & 3u) >= kStrong ? &handles.strong : nullptr;
    return table != nullptr && table->IsLive(slot) ? table : nullptr;
}

VortanGCHandle NewHandle(System::Object* object, HandleKind kind)
{
    if (object == nullptr)
        return 0;
    Handles& handles = GetHandles();
    std::lock_guard<std::mutex> lock(handles.mutex);
    HandleTable& table = kind == kWeak ? handles.weak : handles.strong;
    uint32_t slot;
    if (!table.Allocate(object, slot))
        return 0;
    return ((slot + 1) << 2) | kind;
}
} // namespace

VortanGCHandle VortanApiGCHandleNew(System::Object* object, bool pinned)
{
    return NewHandle(object, pinned ? kPinned : kStrong);
}

VortanGCHandle VortanApiGCHandleNewWeakRef(System::Object* object)
{
    return NewHandle(object, kWeak);
}

System::Object* VortanApiGCHandleGetTarget(VortanGCHandle handle)
{
    Handles& handles = GetHandles();
    std::lock_guard<std::mutex> lock(handles.mutex);
    uint32_t slot;
    HandleTable* table = TableFor(handles, handle, slot);
    return table != nullptr ? table->Target(slot) : nullptr;
}

void VortanApiGCHandleFree(VortanGCHandle handle)
{
    Handles& handles = GetHandles();
    std::lock_guard<std::mutex> lock(handles.mutex);
    uint32_t slot;
    if (HandleTable* table = TableFor(handles, handle, slot))
        table->Free(slot);
}

int VortanApiGCHandleCount()
{
    Handles& handles = GetHandles();
    std::lock_guard<std::mutex> lock(handles.mutex);
    return handles.strong.Count() + handles.weak.Count();
}
