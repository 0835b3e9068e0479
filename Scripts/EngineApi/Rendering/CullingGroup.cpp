/*
 * Delivers the engine's visibility and distance changes to one script delegate and ties the engine
 * group's life to the script object. The engine hands SendEvents a raw block of records; each is
 * copied out and passed to the callback in order. Dispose and the finaliser share the nativeGroup
 * field, which the engine writes.
 */
#include "Scripts/EngineApi/Rendering/CullingGroup.h"

#include <cstring>

#include "Runtime/Vortan/InternalCalls/DisplayBindings.h"
#include "Scripts/EngineApi/EngineApi.h"

using TavixEngine::CullingGroup;
using TavixEngine::CullingGroupEventRecord;

VORTAN_CLASS_BEGIN(CullingGroupEventRecord, TavixEngine::kImage, "TavixEngine", "CullingGroupEventRecord",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_Index, kVortanFieldAttrPrivate);
    // Each state byte packs two values: 0x83 reads as visible at distance 3, 0x03 as the same
    // distance but not visible.
    VORTAN_FIELD(m_PrevState, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_ThisState, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_index, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_isVisible, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_wasVisible, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_currentDistance, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_previousDistance, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(CullingGroup, TavixEngine::kImage, "TavixEngine", "CullingGroup",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(nativeGroup, kVortanFieldAttrPrivate);
    VORTAN_FIELD(eventCallback, kVortanFieldAttrPrivate);
    VORTAN_FINALIZER();
    VORTAN_METHOD(Dispose, kVortanMethodAttrPublic);
    VORTAN_METHOD(FinalizerFailure, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SendEvents, kVortanMethodAttrPrivate);
    VORTAN_METHOD(set_onStateChanged, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_onStateChanged, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_NESTED_CLASS_BEGIN(CullingGroup::EventCallback, CullingGroup, "EventCallback",
                          kVortanTypeAttrNestedPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(Invoke, kVortanMethodSlot);
VORTAN_CLASS_END()

void CullingGroup::Finalize()
{
    // The root object's finalisation does nothing, so there is nothing left to run when this raises.
    if (nativeGroup != nullptr)
        FinalizerFailure();
}

void CullingGroup::Dispose()
{
    // Nothing here clears nativeGroup, yet Finalize later tests it to decide whether to report the
    // group.
    VortanCallInternal<CullingGroup_Dispose>(this);
}

void CullingGroup::FinalizerFailure()
{
    VortanCallInternal<CullingGroup_FinalizerFailure>(this);
}

void CullingGroup::SendEvents(CullingGroup* group, void* events, int32_t count)
{
    VortanNotNull(group);
    // Without a callback the whole batch is dropped, not kept for a later subscriber. A zero or
    // negative count also ends here.
    if (group->eventCallback == nullptr || count <= 0)
        return;
    const auto* bytes = static_cast<const unsigned char*>(events);
    for (int32_t i = 0; i < count; ++i)
    {
        // Read again for each record: a callback may unset it.
        EventCallback* callback = VortanNotNull(group->eventCallback);
        CullingGroupEventRecord record;
        // Copying bytes makes no demand on the block's alignment. Record 2 comes from bytes 16 to
        // 23, so the struct must keep its 8-byte layout.
        std::memcpy(&record, bytes + static_cast<size_t>(i) * sizeof(record), sizeof(record));
        callback->Invoke(record);
    }
}
