#include "Scripts/Game/Turning/PieceGroups.h"

#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameRounding.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/MessageHub.h"

using namespace Game;
using namespace TavixEngine;

VORTAN_CLASS_BEGIN(Game::ParentCache, kImage, kNamespace, "ParentCache", kVortanTypeAttrPublic)
    VORTAN_FIELD(cachedParent, kVortanFieldAttrPublic);
    VORTAN_METHOD(Awake, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::PivotHomeOffset, kImage, kNamespace, "PivotHomeOffset", kVortanTypeAttrPublic)
    VORTAN_FIELD(homeOffset, kVortanFieldAttrPublic);
    VORTAN_FIELD(randomFactor, kVortanFieldAttrPublic);
    VORTAN_FIELD(pivot, kVortanFieldAttrPrivate);
    VORTAN_FIELD(lastPivotYaw, kVortanFieldAttrPrivate);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(OnTurnReleased, Texts::kTurnReleasedMessage, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

// On Awake, so that the group is known before any controller's start or turn reads it.
void ParentCache::Awake()
{
    cachedParent = get_transform()->GetParent();
}

void PivotHomeOffset::Start()
{
    MessageHub::GetInstance()->AddObserver(this, Texts::Managed(Texts::kTurnReleasedMessage));
    pivot = Checked(get_transform()->GetParent())->GetParent();
    homeOffset = get_transform()->get_position();
    randomFactor = Random::Range(kFactorMin, kFactorMax);
    lastPivotYaw = Checked(pivot)->GetEulerDegrees().y;
}

// Euler angles come in [0, 360): across 0 the difference is the real turn less a full turn, which
// turns the home the same way.
void PivotHomeOffset::OnTurnReleased()
{
    const float y = Checked(pivot)->GetEulerDegrees().y;
    if (y == lastPivotYaw)
        return;
    const float d = NearestFloat(y - lastPivotYaw);
    homeOffset = Quaternion::RotateVector(Quaternion::FromEulerDegrees(0.0f, d, 0.0f), homeOffset);
    randomFactor = Random::Range(kFactorMin, kFactorMax);
    lastPivotYaw = y;
}
