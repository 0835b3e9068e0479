#include "Runtime/Animation/gaitmor/AvatarConstant.h"
#include "Runtime/Animation/gaitmor/ControllerConstant.h"
#include "Runtime/Animation/gaitmor/HumanCurveNames.h"
#include "Runtime/Animation/AnimationManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/LegacyCurveBinding.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/Objects/PlayerFrameState.h"
#include "Runtime/Objects/TimeManager.h"

namespace
{
AnimationManager* g_Manager = nullptr;

// The 12-byte record of the network provider.
struct NetworkStateRecord
{
    uint8_t enabled;
    uint8_t padding[3];
    float weight;
    float time;
};
static_assert(sizeof(NetworkStateRecord) == IAnimationStateNetworkProvider::kRecordBytes, "a state record is 12 bytes");

class AnimationStateNetworkProvider final : public IAnimationStateNetworkProvider
{
public:
    int GetStateCount(Object* component) override
    {
        Animation* animation = DynamicObjectCast<Animation>(component);
        return animation != nullptr ? animation->GetStateCount() : 0;
    }
    void GetStates(Object* component, void* records, int count) override
    {
        Animation* animation = DynamicObjectCast<Animation>(component);
        if (animation == nullptr || records == nullptr)
            return;
        // Never more records than states, whatever the caller asked for.
        const int written = std::min(count, animation->GetStateCount());
        for (int i = 0; i < written; ++i)
        {
            const AnimationState& state = *animation->GetStateAtIndex(i);
            NetworkStateRecord record{};
            record.enabled = state.GetEnabled() ? 1 : 0;
            record.weight = state.GetWeight();
            record.time = static_cast<float>(state.GetTime());
            std::memcpy(static_cast<uint8_t*>(records) + size_t(i) * sizeof(record), &record, sizeof(record));
        }
    }
    void SetStates(Object* component, const void* records, int count) override
    {
        Animation* animation = DynamicObjectCast<Animation>(component);
        if (animation == nullptr || records == nullptr)
            return;
        const int read = std::min(count, animation->GetStateCount());
        for (int i = 0; i < read; ++i)
        {
            NetworkStateRecord record;
            std::memcpy(&record, static_cast<const uint8_t*>(records) + size_t(i) * sizeof(record), sizeof(record));
            AnimationState& state = *animation->GetStateAtIndex(i);
            state.SetEnabled(record.enabled != 0);
            state.SetWeight(record.weight);
            // SetTime wraps the time and re-seeds the event position.
            state.SetTime(record.time);
        }
    }
};

void LegacyAnimationFixedHook()
{
    if (GetPlayStateAtFrameStart() && g_Manager != nullptr)
        UpdateAnimationManager(*g_Manager);
}

void LegacyAnimationFrameHook()
{
    if (GetPlayStateAtFrameStart() && g_Manager != nullptr)
        UpdateAnimationManager(*g_Manager);
}
} // namespace

AnimationManager* GetAnimationManager()
{
    return g_Manager;
}

double GetAnimationCurrentTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

bool IsAnimationInsideFixedStep()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr && time->IsInsideFixedStep();
}

void UpdateAnimationManager(AnimationManager& manager)
{
    const double now = GetAnimationCurrentTime();
    AnimationLinkList<Animation>& list = IsAnimationInsideFixedStep() ? manager.fixedList : manager.normalList;
    AnimationLinkList<Animation> pending;
    list.MoveTo(pending);
    while (AnimationLink<Animation>* link = pending.FrontLink())
    {
        list.PushBack(*link);
        link->GetOwner()->UpdateAnimation(now);
    }
}

void StartLegacyAnimationModule()
{
    if (g_Manager == nullptr)
        g_Manager = TAVIX_NEW(AnimationManager, MemoryLabel::Animation);
    CreateAnimationBindingRegistry();
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    loop.entries[kLoopLegacyAnimationFixedUpdate] = &LegacyAnimationFixedHook;
    loop.entries[kLoopLegacyAnimationUpdate] = &LegacyAnimationFrameHook;
    if (GetIAnimationStateNetworkProvider() == nullptr)
        SetIAnimationStateNetworkProvider(TAVIX_NEW(AnimationStateNetworkProvider, MemoryLabel::Physics));
    SetAnimationClipChangedHook(&AnimationStatesOnClipChanged);
    gaitmor::RegisterAvatarConstantFieldRenames();
    gaitmor::RegisterControllerConstantFieldRenames();
    // The CRC table is constant data: the curve names can be hashed right away.
    gaitmor::human::BuildHumanoidCurveNames();
}

void StopLegacyAnimationModule()
{
    SetAnimationClipChangedHook(nullptr);
    ClearLegacyBindingCaches();
    DestroyAnimationBindingRegistry();
    if (g_Manager != nullptr)
    {
        g_Manager->normalList.Clear();
        g_Manager->fixedList.Clear();
        TAVIX_DELETE(g_Manager, MemoryLabel::Animation);
        g_Manager = nullptr;
    }
    if (auto* provider = static_cast<AnimationStateNetworkProvider*>(GetIAnimationStateNetworkProvider()))
    {
        SetIAnimationStateNetworkProvider(nullptr);
        TAVIX_DELETE(provider, MemoryLabel::Physics);
    }
}
