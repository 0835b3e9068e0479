#pragma once

#include <cstdint>

#include "Runtime/Animation/AnimationPlayable.h"

// The two blending playables of an animator's tree: the mixer sums its inputs by weight (the core's
// accumulation, completed with the defaults), the layer mixer lays each input over the ones below it,
// overriding or additive, under the layer's value and human masks.

class AnimationMixerPlayable : public AnimationPlayable
{
public:
    // It never holds a wrapper.
    bool NeverRunsScripts() const override { return true; }
    void Evaluate(const AnimationPlayableContext& context, const AnimationPlayableInput& input, AnimationPlayableOutput& output) override;
    const char* GetTypeName() const override;
    void CollectClipEvents(dynamic_array<AnimationClipEventWindow>& events, float weight) override;

protected:
    ScriptingClass* GetAnimationScriptClass() const override;
};

// One layer's place in the stack; the controller fills them from its layer constants.
struct AnimationLayerSettings
{
    uint8_t applyLayerRootMotion = 0;
    uint8_t additive = 0;
    const gaitmor::ValueArrayMask* valueMask = nullptr;  // null: every value
    const gaitmor::HumanPoseMask* humanMask = nullptr;   // null: the evaluation input's
};

class AnimationLayerMixerPlayable : public AnimationPlayable
{
public:
    AnimationLayerMixerPlayable();
    ~AnimationLayerMixerPlayable() override;

    bool ConnectInput(Playable* input, int index) override;
    // It never holds a wrapper.
    bool NeverRunsScripts() const override { return true; }

    void AllocateMemory(const AnimationPlayableContext& context) override;
    void Evaluate(const AnimationPlayableContext& context, const AnimationPlayableInput& input, AnimationPlayableOutput& output) override;
    void CollectClipEvents(dynamic_array<AnimationClipEventWindow>& events, float weight) override;
    void ReleaseMemory() override;

    // No bounds check: callers pass an index below the input count.
    AnimationLayerSettings* GetLayer(int index) { return &m_Layers[size_t(index)]; }
    int GetLayerCount() const { return static_cast<int>(m_Layers.size()); }
    // The pose layer index was evaluated into last (kept after the frame).
    const gaitmor::AnimationPoseBuffer* GetLayerPose(int index) const;

protected:
    ScriptingClass* GetAnimationScriptClass() const override;
    void FreeEvaluationMemory() override;

private:
    AnimationPlayableInput LayerInput(const AnimationPlayableInput& input, const AnimationLayerSettings& layer) const;

    dynamic_array<gaitmor::AnimationPoseBuffer*> m_LayerPoses;
    dynamic_array<AnimationLayerSettings> m_Layers;
};
