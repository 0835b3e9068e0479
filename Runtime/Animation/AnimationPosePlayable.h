#pragma once

#include <cstdint>

#include "Runtime/Animation/AnimationPlayable.h"

// A pose captured from the layer's output on request and played back unchanged: the state machine
// blends from it when a transition is interrupted.
class AnimationPosePlayable : public AnimationPlayable
{
public:
    // What a controller gives the pose playables it builds: inputs, weights and destruction locked.
    static constexpr int kControllerLockFlags = kLockInputs | kLockInputWeights | kLockDestroy;

    ~AnimationPosePlayable() override;
    // It never holds a wrapper.
    bool NeverRunsScripts() const override { return true; }

    void AllocateMemory(const AnimationPlayableContext& context) override;
    void Evaluate(const AnimationPlayableContext& context, const AnimationPlayableInput& input, AnimationPlayableOutput& output) override;
    void ResetPoses(const AnimationPlayableContext& context, const gaitmor::AnimationPoseBuffer& pose) override;
    bool IsScriptClass(ScriptingClass* klass) const override;

    void RequestCapture() { m_CaptureRequested = 1; }
    bool IsCaptureRequested() const { return m_CaptureRequested != 0; }
    const gaitmor::AnimationPoseBuffer* GetPose() const { return m_Pose; }

protected:
    void FreeEvaluationMemory() override;

private:

    gaitmor::AnimationPoseBuffer* m_Pose = nullptr;
    uint8_t m_CaptureRequested = 0;
};
