#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanDelegates.h"
#include "Scripts/EngineApi/Object.h"

namespace TavixEngine
{
// One state change of a bounding volume, as the engine writes it (8 bytes).
struct CullingGroupEventRecord
{
    VORTAN_STRUCT(CullingGroupEventRecord)

    static constexpr uint8_t kVisibleMask = 0x80;
    static constexpr uint8_t kDistanceMask = 0x7F;

    int32_t get_index() { return m_Index; }
    bool get_isVisible() { return (m_ThisState & kVisibleMask) != 0; }
    bool get_wasVisible() { return (m_PrevState & kVisibleMask) != 0; }
    int32_t get_currentDistance() { return m_ThisState & kDistanceMask; }
    int32_t get_previousDistance() { return m_PrevState & kDistanceMask; }

    int32_t m_Index;
    uint8_t m_PrevState;
    uint8_t m_ThisState;
    uint8_t m_Reserved[2];
};
static_assert(sizeof(CullingGroupEventRecord) == 8, "the engine writes 8-byte records");

// The script face of an engine culling group: the engine delivers state changes through SendEvents;
// Dispose releases the engine group, and a group collected undisposed reports it from its finaliser.
class CullingGroup : public System::Object
{
    VORTAN_CLASS(CullingGroup, System::Object)

public:
    class EventCallback : public System::MulticastDelegate
    {
        VORTAN_CLASS(EventCallback, System::MulticastDelegate)

    public:
        void Invoke(CullingGroupEventRecord record) { VortanDelegateCall<void, CullingGroupEventRecord>(this, record); }
    };

    void Finalize();
    void Dispose();
    void FinalizerFailure();
    // Called by the engine with count records at events.
    static void SendEvents(CullingGroup* group, void* events, int32_t count);
    void set_onStateChanged(EventCallback* callback) { eventCallback = callback; }
    EventCallback* get_onStateChanged() { return eventCallback; }

    void* nativeGroup; // written by the engine; no initializer
    EventCallback* eventCallback;
};
} // namespace TavixEngine
