#pragma once

#include <cstdint>
#include <utility>

#include "Runtime/Animation/AnimationLinkList.h"
#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Curves/AnimationCurve.h"
#include "Runtime/Objects/ScriptingObject.h"
#include "Runtime/Objects/ScriptingTypes.h"

class Animation;
class AnimationClip;

// Wrap modes of a legacy state.
enum AnimationWrapMode : int
{
    kWrapModeDefault = 0,
    kWrapModeOnce = 1,
    kWrapModeLoop = 2,
    kWrapModePingPong = 4,
    kWrapModeClampForever = 8,
};

// Maps t into [start, end] by the wrap mode. A range of no length maps every time to its start.
float WrapAnimationTime(std::pair<float, float> range, int wrapMode, double t);

// One clip of a legacy Animation component with its playback: time, speed, weight, layer, wrap and blend
// mode, the fade that moves the weight, and the position of the next event. Owned by its component.
class AnimationState
{
public:
    // The GC handle of the state's script object (0 when none). First, so the state is its own handle
    // holder: the script object's native pointer is the state.
    uint32_t m_ScriptObjectHandle = 0;

    // One curve pointer per bound curve of the component (null where this state drives nothing); the
    // pointee is any of the curve kinds, told apart by the bound curve's kind.
    using CurveTable = const void**;

    enum Flags : uint16_t
    {
        kFading = 1,
        kEnabled = 2,
        kStopWhenFaded = 4,
        kDeleteWhenStopped = 8,
        kOwnsCurveTable = 16,
        kAutoFadeOutStarted = 32,
        kMarkedForDeletion = 64,
        kClipHasEvents = 128,
        kIsClone = 256,
        kEventReseed = 512,
        kEventNoneAhead = 1024,
        kEventCodeMask = kEventReseed | kEventNoneAhead,
    };
    // Dirty bits handed to the component.
    static constexpr int kDirtyRebind = 1;
    static constexpr int kDirtySort = 2;
    static constexpr float kInstantFadeSpeed = 100000.0f;

    AnimationState();
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Init(const core::string& name, AnimationClip* clip, int wrapMode, bool isClone, double now);

    void SetTime(double time);
    double GetTime() const { return m_Time; }
    void SetSpeed(float speed);
    float GetSpeed() const { return m_Speed; }
    void SetWrapMode(int mode);
    int GetWrapMode() const { return m_WrapMode; }
    void SetEnabled(bool enabled);
    bool GetEnabled() const { return (m_Flags & kEnabled) != 0; }
    void Stop();
    void SetupFade(bool stopWhenFaded, float target, float length);
    // Advances to now; true when the state stopped in this step.
    bool UpdateState(double now, Animation& component);

    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    float GetWrappedTime() const { return m_WrappedTime; }
    void SetWrappedTime(float time) { m_WrappedTime = time; }
    float GetStopWrappedTime() const { return m_StopWrappedTime; }
    double GetLastTime() const { return m_LastTime; }
    void SetLastTime(double time) { m_LastTime = time; }
    int GetLayer() const { return m_Layer; }
    void SetLayer(int layer);
    int GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(int mode) { m_BlendMode = mode; }
    float GetFadeOutLength() const { return m_FadeOutLength; }
    void SetFadeOutLength(float length) { m_FadeOutLength = length; }
    float GetFadeSpeed() const { return m_FadeSpeed; }
    float GetFadeTarget() const { return m_FadeTarget; }
    float GetStopTime() const { return m_StopTime; }
    int GetEventIndex() const { return m_EventIndex; }
    std::pair<float, float> GetClipRange() const { return m_ClipRange; }
    // The clip-range end (the script API's length).
    float GetLength() const { return m_ClipRange.second; }

    uint16_t GetFlags() const { return m_Flags; }
    bool HasFlag(uint16_t flag) const { return (m_Flags & flag) != 0; }
    void SetFlag(uint16_t flag, bool value) { m_Flags = value ? uint16_t(m_Flags | flag) : uint16_t(m_Flags & ~flag); }
    bool IsFading() const { return HasFlag(kFading); }
    int GetDirtyMask() const { return m_DirtyMask; }
    void ClearDirtyMask() { m_DirtyMask = 0; }
    void SetDirtyMask(int mask) { m_DirtyMask = mask; }

    AnimationClip* GetClip() const { return m_Clip; }
    const core::string& GetName() const { return m_Name; }
    const core::string& GetParentName() const { return m_ParentName; }
    void SetParentName(const core::string& name) { m_ParentName = name; }

    CurveTable GetCurves() const { return m_Curves; }
    // Takes the table (freed with the state or the next table) when owned is set.
    void SetCurves(CurveTable curves, bool owned);

    // The clip changed (clip set) or went away (null): the range and events are read again.
    void OnClipChanged(AnimationClip* clip);
    AnimationLink<AnimationState>& GetClipLink() { return m_ClipLink; }

    // The state's script object of the class, made on first request and held strongly until the state
    // dies; then its native pointer is cleared, so scripts holding it see a state that is gone.
    ScriptingObject* GetScriptObject(ScriptingClass* klass);
    // The state of a script object made by GetScriptObject; null once the state is gone.
    static AnimationState* FromScriptObject(ScriptingObject* object)
    {
        return object != nullptr ? reinterpret_cast<AnimationState*>(GetCachedNativePointer(object)) : nullptr;
    }

    // Saved values for the final sample of a state that stopped (the component's update).
    float m_SavedWeight = 0.0f;
    float m_SavedWrappedTime = 0.0f;

private:
    int EventCode() const { return m_Flags & kEventCodeMask; }
    void SetEventCode(int code) { m_Flags = uint16_t((m_Flags & ~kEventCodeMask) | code); }
    void RecomputeStopTime();
    int PingPongPass(double time) const;
    // Moves the weight by fade speed * dt; true when the fade stopped the state.
    bool AdvanceFade(float dt, bool immediate);
    bool UpdateFade(float dt);
    bool FireEvents(bool forward, Animation& component, bool reversed, float target, double base, double offset);
    // Fires up to target in the direction of the synced speed (reversed on odd ping-pong passes).
    bool FireTo(bool forward, Animation& component, float target, double base, double offset);
    int LastEventIndex() const;
    float EventTime(int index) const;
    void FreeCurves();
    void ReleaseScriptObject();

    CurveTable m_Curves = nullptr;
    float m_Weight = 0.0f;
    float m_WrappedTime = 0.0f;
    double m_Time = 0.0;
    double m_LastTime = 0.0;
    int m_Layer = 0;
    float m_Speed = 1.0f;
    float m_SyncedSpeed = 1.0f;
    float m_StopTime = 0.0f;
    float m_FadeOutLength = 0.0f;
    float m_FadeTarget = 0.0f;
    uint16_t m_Flags = 0;
    int m_EventIndex = -1;
    int m_DirtyMask = 0;
    int m_WrapMode = 0;
    int m_BlendMode = 0;
    float m_FadeSpeed = 0.0f;
    float m_StopWrappedTime = 0.0f;
    std::pair<float, float> m_ClipRange{0.0f, 1.0f};
    AnimationClip* m_Clip = nullptr;
    AnimationLink<AnimationState> m_ClipLink{this};
    core::string m_Name;
    core::string m_ParentName;
};

// Tells the states of a clip that it changed or went away (the clip-changed hook).
void AnimationStatesOnClipChanged(AnimationClip* clip, AnimationLinkList<AnimationState>& users);
