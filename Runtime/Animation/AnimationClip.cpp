#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/Animation/gaitmor/HumanCurveNames.h"
#include "Runtime/Foundation/Hash/Crc32.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"

TAVIX_IMPLEMENT_OBJECT(AnimationClip, 74, .initialize = &AnimationClip::InitializeClass)

namespace
{
constexpr float kNegativeKeyTimeTolerance = -0.00001f;
} // namespace

void AnimationClip::InitializeClass()
{
    // Data stored before the fields had their current names.
    RegisterFieldRename("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterFieldRename("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
}

AnimationClip::AnimationClip(MemoryLabel label, ObjectCreationMode mode) : Motion(label, mode)
{
}

AnimationClip::~AnimationClip()
{
    ReleaseMuscleClip();
}

void AnimationClip::ReleaseMuscleClip()
{
    // Blob records are plain data: nothing to destroy one by one.
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_ClipAllocator.Reset();
    m_ClipBindingConstant.genericBindings = dynamic_array<GenericBinding>(MemoryLabel::DynamicArray);
    m_ClipBindingConstant.pptrCurveMapping = dynamic_array<PPtr<Object>>(MemoryLabel::DynamicArray);
}

ClipMuscleConstant* AnimationClip::GetOrCreateMuscleClip()
{
    if (m_MuscleClip == nullptr)
        m_MuscleClip = CreateDefaultClipMuscleConstant(m_ClipAllocator);
    return m_MuscleClip;
}

void AnimationClip::CompressRotationCurves(AnimationList<CompressedAnimationCurve>& target) const
{
    target.resize(m_RotationCurves.size());
    bool reported = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const QuaternionCurve& curve = m_RotationCurves[i];
        if (!reported && curve.curve.GetKeyCount() > 0 && curve.curve.GetKey(0).time < kNegativeKeyTimeTolerance)
        {
            reported = true;
            core::string message = Format("Animation Clip %s contains negative time keys. This may cause your animation to look "
                                          "wrong, as negative time keys are not supported in compressed animation clips!",
                                          GetName());
            LogMessage(message.c_str(), 0, TAVIX_LOG_FILE, __LINE__, kLogModeLog, GetInstanceID(), 0, 0);
        }
        CompressedAnimationCurve::CompressQuaternionCurve(target[i], curve);
    }
}

void AnimationClip::DecompressRotationCurves(const AnimationList<CompressedAnimationCurve>& source)
{
    m_RotationCurves.resize(source.size());
    for (size_t i = 0; i < source.size(); ++i)
        CompressedAnimationCurve::DecompressQuaternionCurve(source[i], m_RotationCurves[i]);
}

bool AnimationClip::IsHumanMotion() const
{
    for (const FloatCurve& curve : m_FloatCurves)
    {
        if (curve.classID != kAnimatorClassID)
            continue;
        const uint8_t* text = reinterpret_cast<const uint8_t*>(curve.attribute.c_str());
        const uint32_t hash = Crc32End(Crc32Update(Crc32Begin(), text, curve.attribute.size()));
        if (gaitmor::human::HumanCurveIndexFromHash(hash) > int(kLastRootMotionValueIndex))
            return true;
    }
    if (m_MuscleClip == nullptr)
        return false;
    for (const GenericBinding& binding : m_ClipBindingConstant.genericBindings)
    {
        if (binding.classID == kAnimatorClassID && binding.attribute > kLastRootMotionValueIndex)
            return true;
    }
    return false;
}
