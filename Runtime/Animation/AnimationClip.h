#pragma once

#include <cstdint>
#include <utility>

#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/Animation/AnimationLinkList.h"
#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/Motion.h"
#include "Runtime/Animation/gaitmor/ChainedAllocator.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Objects/ClassIDs.h"

class AnimationState;
class AnimationClip;
class Behaviour;
using AnimationClipUsers = AnimationLinkList<AnimationState>;
// Told when a clip's data changed (clip set) or the clip goes away (clip null), with the legacy states
// that play it. Installed by the legacy animation module; null before it starts.
using AnimationClipChangedHook = void (*)(AnimationClip* clip, AnimationClipUsers& users);
void SetAnimationClipChangedHook(AnimationClipChangedHook hook);
AnimationClipChangedHook GetAnimationClipChangedHook();

// The animation asset: keyed curves over time (rotation, Euler, position, scale, float and
// object-reference curves), events, clip settings, bounds, and for the state machine runtime a muscle
// clip constant with its bindings. Files: AnimationClip.cpp (members, compression, queries),
// AnimationClipTransfer.cpp (the stored form, class version 6), AnimationClipCurves.* (the records),
// ClipMuscleConstant.* (the blob), gaitmor/ (the blob's allocator, references and pose records).
class AnimationClip : public Motion
{
    TAVIX_DECLARE_OBJECT(AnimationClip, Motion)
    TAVIX_DECLARE_TRANSFER(AnimationClip)

public:
    static constexpr int kClassVersion = 6;
    // Transfer option: a compressed clip leaves its compressed rotation curves out.
    static constexpr TransferOptions kTransferSkipCompressedRotationCurves = 0x02000000;
    static constexpr size_t kMuscleClipBlockSize = 4096;
    // Built-in values of the animator above this index are human values (below: motion and root).
    static constexpr uint32_t kLastRootMotionValueIndex = 13;

    AnimationClip(MemoryLabel label, ObjectCreationMode mode);
    ~AnimationClip() override;

    static void InitializeClass();

    void CleanupBeforeDestroy() override;
    // Both tell the controllers playing the clip that it changed.
    void OnAfterLoad(unsigned modeFlags) override;
    void SetName(const char* name) override;

    // The clip's time range over every curve, object-reference key and event; (0, 1) for a clip with
    // none. Cached until the next load.
    std::pair<float, float> GetRange();
    float GetLength() { return GetRange().second; }
    void InvalidateRange();

    // What the muscle clip constant says of the motion; zero without one.
    float GetAverageDuration() const override;
    float GetAverageAngularSpeed() const override;
    Vector3f GetAverageSpeed() const override;
    float GetApparentSpeed() const override;
    bool IsLooping() const override;

    // The legacy states playing this clip.
    AnimationClipUsers& GetUsers() { return m_Users; }

    // Fires the events in the window (from, to] forward or [to, from) backward, looping through the
    // clip's duration when it loops; for the state machine runtime. A zero duration makes one pass.
    void FireAnimationEvents(Behaviour* target, bool reversed, float fromTime, float toTime);

    AnimationList<QuaternionCurve>& GetRotationCurves() { return m_RotationCurves; }
    AnimationList<Vector3Curve>& GetEulerCurves() { return m_EulerCurves; }
    AnimationList<Vector3Curve>& GetPositionCurves() { return m_PositionCurves; }
    AnimationList<Vector3Curve>& GetScaleCurves() { return m_ScaleCurves; }
    AnimationList<FloatCurve>& GetFloatCurves() { return m_FloatCurves; }
    AnimationList<PPtrCurve>& GetPPtrCurves() { return m_PPtrCurves; }
    AnimationList<AnimationEvent>& GetEvents() { return m_Events; }
    AnimationClipBindingConstant& GetBindingConstant() { return m_ClipBindingConstant; }

    bool IsLegacy() const override { return m_Legacy; }
    void SetLegacy(bool legacy) { m_Legacy = legacy; }
    bool IsCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    bool GetUseHighQualityCurve() const { return m_UseHighQualityCurve; }
    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode) { m_WrapMode = mode; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }

    // The constant while the stored size is not 0, else null (a clip read without a size counts as
    // having none).
    ClipMuscleConstant* GetMuscleClip() const { return m_MuscleClipSize != 0 ? m_MuscleClip : nullptr; }
    // The constant, made with defaults on the clip's allocator when there is none (null when the
    // allocator cannot supply it).
    ClipMuscleConstant* GetOrCreateMuscleClip();
    // The constant whatever the size (null when none was made).
    ClipMuscleConstant* GetMuscleClipConstant() const { return m_MuscleClip; }
    uint32_t GetMuscleClipSize() const { return m_MuscleClipSize; }
    void SetMuscleClipSize(uint32_t size) { m_MuscleClipSize = size; }
    gaitmor::memory::ChainedAllocator& GetClipAllocator() { return m_ClipAllocator; }
    // Frees the constant and every block of the chain, and empties both binding arrays.
    void ReleaseMuscleClip();

    // Every rotation curve into entry i of target (resized to their count). The first curve that
    // has keys and starts below -0.00001 s logs once per call.
    void CompressRotationCurves(AnimationList<CompressedAnimationCurve>& target) const;
    // Entry i into rotation curve i (the list resized to the source's count, entries kept).
    void DecompressRotationCurves(const AnimationList<CompressedAnimationCurve>& source);

    // Whether the clip drives human values of an avatar: a float curve on the animator naming a
    // built-in value above the root and motion values, or (clips with a constant only) a binding
    // on the animator with such an index.
    bool IsHumanMotion() const override;

private:
    template <class TransferFunction>
    void TransferRotationCurves(TransferFunction& transfer);
    void RenameStoredRootMotionCurves();
    void ReadStoredAnimationType(ConvertingBinaryReader& transfer);

    gaitmor::memory::ChainedAllocator m_ClipAllocator{kMuscleClipBlockSize};
    bool m_Legacy = false;
    bool m_Compressed = false;
    bool m_UseHighQualityCurve = true;
    AnimationList<QuaternionCurve> m_RotationCurves = MakeAnimationList<QuaternionCurve>();
    AnimationList<Vector3Curve> m_EulerCurves = MakeAnimationList<Vector3Curve>();
    AnimationList<Vector3Curve> m_PositionCurves = MakeAnimationList<Vector3Curve>();
    AnimationList<Vector3Curve> m_ScaleCurves = MakeAnimationList<Vector3Curve>();
    AnimationList<FloatCurve> m_FloatCurves = MakeAnimationList<FloatCurve>();
    AnimationList<PPtrCurve> m_PPtrCurves = MakeAnimationList<PPtrCurve>();
    float m_SampleRate = 60.0f;
    int32_t m_WrapMode = 0;
    AABB m_Bounds{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)};
    uint32_t m_MuscleClipSize = 0;
    ClipMuscleConstant* m_MuscleClip = nullptr;
    AnimationClipBindingConstant m_ClipBindingConstant;
    AnimationList<AnimationEvent> m_Events = MakeAnimationList<AnimationEvent>();
    float m_CachedRangeStart;
    float m_CachedRangeStop;
    AnimationClipUsers m_Users;
};
