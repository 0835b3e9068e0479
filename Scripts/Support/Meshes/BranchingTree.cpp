#include "Scripts/Support/Meshes/BranchingTree.h"

#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/Object.h"
#include "Scripts/EngineApi/Quaternion.h"
#include "Scripts/Support/ScriptImage.h"

VORTAN_CLASS_BEGIN(Support::BranchSettings, Support::kImage, Support::kNamespace, "BranchSettings",
                   kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(branchAngle, kVortanFieldAttrPublic);
    VORTAN_FIELD(minScale, kVortanFieldAttrPublic);
    VORTAN_FIELD(scaleLoss, kVortanFieldAttrPublic);
    VORTAN_FIELD(angleJitter, kVortanFieldAttrPublic);
    VORTAN_FIELD(scaleLossJitter, kVortanFieldAttrPublic);
    VORTAN_FIELD(maxDepth, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Support::BranchingTree, Support::kImage, Support::kNamespace, "BranchingTree", kVortanTypeAttrPublic)
    VORTAN_FIELD(segmentPrefab, kVortanFieldAttrPublic);
    VORTAN_FIELD(growDirection, kVortanFieldAttrPublic);
    VORTAN_FIELD(settings, kVortanFieldAttrPublic);
    VORTAN_FIELD(regrow, kVortanFieldAttrPublic);
    VORTAN_FIELD(root, kVortanFieldAttrPrivate | kVortanFieldAttrNotSerialized);
    VORTAN_FIELD(segments, kVortanFieldAttrPrivate | kVortanFieldAttrNotSerialized);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Grow, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

using Support::BranchingTree;
using TavixEngine::Quaternion;
using TavixEngine::Vector3;

namespace
{
constexpr float kRootScale = 1.0f;
}

void BranchingTree::Start()
{
    root = get_transform();
    segments = System::Collections::Generic::List<TavixEngine::GameObject*>::New();
    segments->set_Capacity(kSegmentCapacity);
    Grow(0, root->get_position(), 0.0f, kRootScale);
}

void BranchingTree::Update()
{
    if (!regrow)
        return;
    regrow = false;
    for (TavixEngine::GameObject* segment : *VortanNotNull(segments))
        TavixEngine::Object::DestroyZeroDelay(segment);
    // Every recorded segment is gone, so the list starts again from empty: a regrow does not keep
    // destroyed objects or use up the room.
    segments->Clear();
    Grow(0, root->get_position(), 0.0f, kRootScale);
}

void BranchingTree::Grow(int32_t depth, Vector3 position, float angle, float scale)
{
    const Quaternion rotation = Quaternion::FromEulerDegrees(0.0f, 0.0f, angle);
    auto* segment = VortanCast<TavixEngine::GameObject>(TavixEngine::Object::Instantiate(segmentPrefab, position, rotation));
    VortanNotNull(segment)->get_transform()->set_localScale(Vector3(scale, scale, scale));
    segments->Add(segment);
    BranchSettings& s = *VortanNotNull(settings);
    if (s.minScale > scale || depth >= s.maxDepth)
        return;
    const Vector3 tip = position + rotation * (growDirection * scale);
    // The right child's draws come only after the whole left subtree is grown.
    const float leftJitter = TavixEngine::Random::Range(-s.angleJitter, s.angleJitter);
    const float leftLoss = s.scaleLoss + TavixEngine::Random::Range(0.0f, s.scaleLossJitter);
    Grow(depth + 1, tip, angle - s.branchAngle + leftJitter, scale - leftLoss);
    const float rightJitter = TavixEngine::Random::Range(-s.angleJitter, s.angleJitter);
    const float rightLoss = s.scaleLoss + TavixEngine::Random::Range(0.0f, s.scaleLossJitter);
    Grow(depth + 1, tip, angle + s.branchAngle + rightJitter, scale - rightLoss);
}
