#pragma once

#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"

struct ModuleCallbacks;

// The animation module's service object: what other modules ask of animation through IAnimation.
// One instance lives from the module's start to its cleanup.
class GaitmorAnimation final : public IAnimation
{
public:
    bool MapBonesToSkeleton(Animator* animator, const uint32_t* boneHashes, size_t count, int16_t* outIndices) override;
    void RegisterBinding(int32_t classID, int32_t bindingType, IAnimationBinding* binding) override;
    JobTicket* GetAnimatorMember(Animator* animator) override;
    ~GaitmorAnimation() override = default;
};

// The start publishes GaitmorAnimation and the skin job; the cleanup takes both back.
void StartAnimationModule();
void CleanupAnimationModule();
// One AnimatorSkinJob: the bone matrices from the animator's global pose, then the record freed.
void RunAnimatorSkinJob(void* job);
