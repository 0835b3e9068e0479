#pragma once

#include <climits>
#include <cstdint>

#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/gaitmor/ClipSampling.h"

// What a state machine tells a clip playable about its state's exit (for the clamped event window).
struct AnimationClipExitRecord
{
    float exitTime = 0.0f;           // normalized
    float transitionDuration = 0.0f; // seconds or normalized, by durationInSeconds
    uint8_t durationInSeconds = 0;
};

// One clip played on the graph's clock and sampled through the core into the animator's pose.
class AnimationClipPlayable : public AnimationPlayable
{
public:
    static constexpr int kEventFlagsPrepared = 0x80;
    static constexpr int kEventFlagFirstFrame = 1;
    static constexpr int kEventFlagClampAtExit = 2;
    enum TimeState : int
    {
        kTimeNotStarted = 0,
        kTimeStarted = 1,
        kTimeRunning = 2,
    };
    // The first moving frame widens the window by this much so an event at the start time fires.
    static constexpr float kFirstFrameEventMargin = 0.000001f;
    // Update ids count up from 0: this one never matches a preparation.
    static constexpr int kNoUpdateId = INT_MIN;
    static constexpr uint32_t kNoStateMessages = 128;

    // The evaluation memory: the cached constant, the clip's slot tables, the core's key cache and
    // the sampled values at the current and the previous time (kept, so no evaluation allocates them).
    struct Memory
    {
        virtual ~Memory() = default;
        const ClipMuscleConstant* constant = nullptr;
        const AnimationSetClip* bindings = nullptr;
        gaitmor::ClipMemory* clipMemory = nullptr;
        gaitmor::ClipOutput* current = nullptr;
        gaitmor::ClipOutput* previous = nullptr;
    };

    AnimationClipPlayable();
    ~AnimationClipPlayable() override;

    void PrepareFrame(const DirectorFrameData& frameData) override;
    // It never holds a wrapper.
    bool NeverRunsScripts() const override { return true; }
    void SetDuration(double duration) override;
    void SetTime(double time) override;
    double GetTime() const override;

    void AllocateMemory(const AnimationPlayableContext& context) override;
    void Evaluate(const AnimationPlayableContext& context, const AnimationPlayableInput& input, AnimationPlayableOutput& output) override;
    void CollectClips(dynamic_array<Object*>& clips) override;
    void CollectClipEvents(dynamic_array<AnimationClipEventWindow>& events, float weight) override;
    void ReleaseMemory() override;
    Object* GetAsset() const override;
    void SetEventFlags(int flags) override;

    void SetClip(AnimationClip* clip);
    AnimationClip* GetClip() const { return m_Clip; }

    float GetPreviousTime() const { return m_PreviousTime; }
    float GetSampleSpeed() const { return m_SampleSpeed; }
    void SetSampleSpeed(float speed) { m_SampleSpeed = speed; }
    float GetCycleOffset() const { return m_CycleOffset; }
    void SetCycleOffset(float offset) { m_CycleOffset = offset; }
    bool GetMirror() const { return m_Mirror != 0; }
    void SetMirror(bool mirror) { m_Mirror = mirror ? 1 : 0; }
    bool GetKeepValuesWithoutClip() const { return m_KeepValuesWithoutClip != 0; }
    void SetKeepValuesWithoutClip(bool keep) { m_KeepValuesWithoutClip = keep ? 1 : 0; }
    int GetTimeState() const { return m_TimeState; }
    void SetTimeState(int state) { m_TimeState = state; }
    int GetEventFlags() const { return m_EventFlags; }
    void SetExitRecord(const AnimationClipExitRecord* record) { m_ExitRecord = record; }
    AnimationClipStateInfo& GetStateInfo() { return m_StateInfo; }
    // Which behaviour messages the state machine wants sent for this clip's state (128: none).
    uint32_t GetMessageMask() const { return m_MessageMask; }
    void SetMessageMask(uint32_t mask) { m_MessageMask = mask; }
    // The state machine's clock replaces the graph's: both times in clip seconds.
    void SetStateTimes(float time, float previousTime)
    {
        m_Time = time;
        m_PreviousTime = previousTime;
    }
    // The fields a state machine's step writes on its clips every frame lie in one run, from the
    // state times to the speed: the step fetches them ahead.
    const void* StepFieldsBegin() const { return &m_Time; }
    const void* StepFieldsEnd() const { return &m_WritesIK; }
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed) { m_Speed = speed; }
    void SetKeepRootAtLoopStart(bool keep) { m_KeepRootAtLoopStart = keep ? 1 : 0; }
    const Memory& GetMemory() const { return m_Memory; }

protected:
    ScriptingClass* GetAnimationScriptClass() const override;
    void FreeEvaluationMemory() override;

    // The motion, and for a humanoid the pose, at the delta record's target time.
    void EvaluateTarget(const AnimationPlayableContext& context, const AnimationPlayableInput& input, gaitmor::ClipOutput& scratch) const;

private:
    struct WrappedTime
    {
        float clipTime = 0.0f; // seconds
        float inCycle = 0.0f;  // normalized within the cycle, after the speed's direction
        float loops = 0.0f;
    };

    float ClipLength() const;
    float Normalized(float time) const;
    WrappedTime Wrap(float normalized, bool timeIsNegative) const;
    gaitmor::ClipMotionInput MotionInput(const AnimationPlayableContext& context) const;

    Memory m_Memory;
    float m_Time = 0.0f;
    float m_PreviousTime = 0.0f;
    float m_SampleSpeed = 1.0f;
    float m_CycleOffset = 0.0f;
    uint8_t m_Mirror = 0;
    uint8_t m_KeepValuesWithoutClip = 1;
    int m_TimeState = kTimeNotStarted;
    int m_EventFlags = kEventFlagsPrepared;
    const AnimationClipExitRecord* m_ExitRecord = nullptr;
    AnimationClipStateInfo m_StateInfo;
    uint32_t m_MessageMask = kNoStateMessages;
    AnimationClip* m_Clip = nullptr;
    float m_Speed = 1.0f;
    uint8_t m_WritesIK = 1;
    uint8_t m_KeepRootAtLoopStart = 0;
    int m_LastUpdateId = kNoUpdateId;
};
