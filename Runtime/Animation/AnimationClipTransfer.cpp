// The stored form of an AnimationClip (class version 6) in the six binary back-ends and JSON.
#include <cstring>
#include <type_traits>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationListTransfer.h"
#include "Runtime/Animation/gaitmor/BlobTransfer.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

namespace
{
constexpr TransferMetaFlags kListMetaFlags = 0x1;
constexpr TransferMetaFlags kSettingMetaFlags = 0x10;
constexpr int kLastVersionWithMotionCurves = 4;  // root motion curves were named "Motion..."
constexpr int kLastVersionWithAnimationType = 5; // m_AnimationType (1 legacy) before m_Legacy
constexpr int32_t kLegacyAnimationType = 1;

// The least stored bytes of each record, for checking stored counts against the data left.
constexpr size_t kStoredCurveLeastBytes = 16;
constexpr size_t kStoredStringLeastBytes = 4;
constexpr size_t kStoredReferenceBytes = 12;
constexpr size_t kQuaternionCurveLeastBytes = kStoredCurveLeastBytes + kStoredStringLeastBytes;
constexpr size_t kVector3CurveLeastBytes = kQuaternionCurveLeastBytes;
constexpr size_t kFloatCurveLeastBytes = kStoredCurveLeastBytes + 2 * kStoredStringLeastBytes + 4 + kStoredReferenceBytes;
constexpr size_t kPPtrCurveLeastBytes = 4 + 2 * kStoredStringLeastBytes + 4 + kStoredReferenceBytes;
// The path, the three packed vectors (count, byte count, bit size; count, byte count; count,
// range, start, byte count, bit size) and the two wrap modes.
constexpr size_t kCompressedCurveLeastBytes = kStoredStringLeastBytes + 12 + 8 + 20 + 8;

struct RootMotionRename
{
    const char* stored;
    const char* current;
};
constexpr RootMotionRename kRootMotionRenames[] = {
    {"MotionT.x", "RootT.x"}, {"MotionT.y", "RootT.y"}, {"MotionT.z", "RootT.z"}, {"MotionQ.x", "RootQ.x"},
    {"MotionQ.y", "RootQ.y"}, {"MotionQ.z", "RootQ.z"}, {"MotionQ.w", "RootQ.w"},
};

template <class TransferFunction>
constexpr bool kWritesClip = std::is_same_v<TransferFunction, StreamWriter> || std::is_same_v<TransferFunction, JsonTransferWriter>;
} // namespace

// A compressed clip stores its rotation curves compressed under "m_CompressedRotationCurves" and an
// empty "m_RotationCurves"; with kTransferSkipCompressedRotationCurves it stores none of them and
// reading leaves the clip's rotation curves as they were.
template <class TransferFunction>
void AnimationClip::TransferRotationCurves(TransferFunction& transfer)
{
    if (m_Compressed)
    {
        AnimationList<QuaternionCurve> empty = MakeAnimationList<QuaternionCurve>();
        TransferAnimationList(transfer, empty, "m_RotationCurves", kQuaternionCurveLeastBytes, kListMetaFlags);
    }
    else
    {
        TransferAnimationList(transfer, m_RotationCurves, "m_RotationCurves", kQuaternionCurveLeastBytes, kListMetaFlags);
    }
    if (m_Compressed && (transfer.GetFlags() & kTransferSkipCompressedRotationCurves) != 0)
        return;

    AnimationList<CompressedAnimationCurve> compressed = MakeAnimationList<CompressedAnimationCurve>();
    if constexpr (kWritesClip<TransferFunction>)
    {
        if (m_Compressed)
            CompressRotationCurves(compressed);
    }
    TransferAnimationList(transfer, compressed, "m_CompressedRotationCurves", kCompressedCurveLeastBytes, kListMetaFlags);
    if constexpr (kIsReadTransfer<TransferFunction>)
    {
        bool stored = true;
        if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
            stored = transfer.DidReadLastField();
        else if constexpr (std::is_same_v<TransferFunction, JsonTransferReader>)
            stored = transfer.LastMemberFound();
        if (m_Compressed && stored)
            DecompressRotationCurves(compressed);
    }
}

// Float curves of the animator stored before version 5 name the root motion values "Motion...".
void AnimationClip::RenameStoredRootMotionCurves()
{
    for (FloatCurve& curve : m_FloatCurves)
    {
        if (curve.classID != ClassID::kAnimator)
            continue;
        for (const RootMotionRename& rename : kRootMotionRenames)
        {
            if (std::strcmp(curve.attribute.c_str(), rename.stored) == 0)
            {
                curve.attribute = rename.current;
                break;
            }
        }
    }
}

// Clips stored before version 6 said legacy through their animation type; without one they were legacy.
void AnimationClip::ReadStoredAnimationType(ConvertingBinaryReader& transfer)
{
    int32_t animationType = 0;
    transfer.Transfer(animationType, "m_AnimationType");
    m_Legacy = transfer.DidReadLastField() ? animationType == kLegacyAnimationType : true;
}

template <class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferClassVersion(transfer, kClassVersion);
    constexpr bool kRemaps = std::is_same_v<TransferFunction, PPtrRemapper>;

    transfer.Transfer(m_Legacy, "m_Legacy");
    transfer.Transfer(m_Compressed, "m_Compressed", kSettingMetaFlags);
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", kSettingMetaFlags);
    TransferAlign(transfer);

    if constexpr (!kRemaps)
    {
        TransferRotationCurves(transfer);
        TransferAnimationList(transfer, m_EulerCurves, "m_EulerCurves", kVector3CurveLeastBytes, kListMetaFlags);
        TransferAnimationList(transfer, m_PositionCurves, "m_PositionCurves", kVector3CurveLeastBytes, kListMetaFlags);
        TransferAnimationList(transfer, m_ScaleCurves, "m_ScaleCurves", kVector3CurveLeastBytes, kListMetaFlags);
    }
    TransferAnimationList(transfer, m_FloatCurves, "m_FloatCurves", kFloatCurveLeastBytes, kListMetaFlags);
    TransferAnimationList(transfer, m_PPtrCurves, "m_PPtrCurves", kPPtrCurveLeastBytes, kListMetaFlags);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    gaitmor::TransferBlobRecord(transfer, "m_Bounds", "AABB", &m_Bounds, kNoTransferMetaFlags, [&](auto& t) {
        TransferVector3Value(t, m_Bounds.m_Center, "m_Center");
        TransferVector3Value(t, m_Bounds.m_Extent, "m_Extent");
    });
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        if (transfer.StoredVersionAtMost(kLastVersionWithMotionCurves) && !IsHumanMotion())
            RenameStoredRootMotionCurves();
        if (transfer.StoredVersionAtMost(kLastVersionWithAnimationType))
            ReadStoredAnimationType(transfer);
    }

    TransferMuscleClip(transfer, m_MuscleClip, m_MuscleClipSize, m_ClipAllocator);
    gaitmor::TransferBlobRecord(transfer, "m_ClipBindingConstant", "AnimationClipBindingConstant", &m_ClipBindingConstant,
                                kNoTransferMetaFlags, [&](auto& t) {
        TransferAnimationList(t, m_ClipBindingConstant.genericBindings, "genericBindings", GenericBinding::kStoredBytes,
                              kNoTransferMetaFlags);
        TransferAnimationList(t, m_ClipBindingConstant.pptrCurveMapping, "pptrCurveMapping", kStoredReferenceBytes,
                              kNoTransferMetaFlags);
    });
    TransferAnimationList(transfer, m_Events, "m_Events", AnimationEvent::kLeastStoredBytes, kListMetaFlags);
}

TAVIX_IMPLEMENT_TRANSFER(AnimationClip)
TAVIX_IMPLEMENT_JSON_TRANSFER(AnimationClip)
