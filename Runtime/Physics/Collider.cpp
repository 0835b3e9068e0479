#include "Runtime/Physics/Collider.h"

#include <algorithm>

#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageArgumentTypes.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Objects/SceneHierarchyPath.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

TAVIX_IMPLEMENT_OBJECT(Collider, 56, .isAbstract = true, .initialize = &Collider::InitializeClass)

namespace
{
// "m_Enabled" carries these type-tree meta flags.
constexpr TransferMetaFlags kEnabledMetaFlags = 0x101;

void OnTransformChangedHandler(Tavix::Component* receiver, int, MessageData* data)
{
    static_cast<Collider*>(receiver)->TransformChanged(static_cast<uint32_t>(data->GetInt()));
}

void OnLayersChangedHandler(Tavix::Component* receiver, int, MessageData*)
{
    static_cast<Collider*>(receiver)->RefreshLayer();
}

void ForceRecreateColliderHandler(Tavix::Component* receiver, int, MessageData*)
{
    static_cast<Collider*>(receiver)->ForceRecreate();
}

// Puts collider into or out of a set sorted by address; nothing when it is already so.
void SetMembership(dynamic_array<Collider*>& set, Collider& collider, bool member)
{
    Collider** begin = set.begin();
    Collider** end = set.end();
    Collider** found = std::lower_bound(begin, end, &collider);
    const bool present = found != end && *found == &collider;
    const size_t index = static_cast<size_t>(found - begin);
    if (member && !present)
        set.insert(index, &collider);
    else if (!member && present)
        set.erase(index, index + 1);
}
} // namespace

Collider::Collider(MemoryLabel label, ObjectCreationMode mode)
    : Tavix::Component(label, mode), m_IgnoreSet(MemoryLabel::Physics), m_IgnoredBy(MemoryLabel::Physics)
{
    const PhysicsManager* manager = GetPhysicsManager();
    m_ContactOffset = manager != nullptr ? manager->GetDefaultContactOffset() : 0.0f;
}

Collider::~Collider() = default;

// The messages get their ids before the class callbacks run at engine start; a table without ids yet
// registers the handlers itself through RegisterMessageHandlers.
void Collider::InitializeClass()
{
    if (EngineMessages::OnTransformChanged.IsValid())
        RegisterMessageHandlers(GetMessageDispatchTable());
}

void Collider::RegisterMessageHandlers(MessageDispatchTable& table)
{
    table.AddMessageCallback(TypeOf<Collider>(), EngineMessages::OnTransformChanged, &OnTransformChangedHandler,
                             MessageArgumentType(kMessageArgumentInt));
    table.AddMessageCallback(TypeOf<Collider>(), EngineMessages::OnLayersChanged, &OnLayersChangedHandler, nullptr);
    table.AddMessageCallback(TypeOf<Collider>(), EngineMessages::ForceRecreateCollider, &ForceRecreateColliderHandler, nullptr);
}

template <class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (SupportsMaterial())
        transfer.Transfer(m_Material, "m_Material");
    if (SupportsIsTrigger())
        transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Transfer(m_Enabled, "m_Enabled", kEnabledMetaFlags);
    TransferAlign(transfer);
}

TAVIX_IMPLEMENT_TRANSFER(Collider)
TAVIX_IMPLEMENT_JSON_TRANSFER(Collider)

void Collider::CleanupBeforeDestroy()
{
    // Each X drops this from its own set; ours is emptied afterwards, so the walk sees a stable array.
    dynamic_array<Collider*> others(m_IgnoreSet);
    for (Collider* other : others)
    {
        other->IgnoreCollision(*this, false);
        SetMembership(other->m_IgnoredBy, *this, false);
    }
    m_IgnoreSet.clear_dealloc();
    // Those ignoring this one without being ignored back must not keep its address either.
    dynamic_array<Collider*> ignoring(m_IgnoredBy);
    for (Collider* other : ignoring)
        other->IgnoreCollision(*this, false);
    m_IgnoredBy.clear_dealloc();
    PhysicsManager::PairFilterInputsChanged();
    // Trigger pairs must not name a freed collider.
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->ForgetColliderPairs(*this);
    // A collider destroyed without being deactivated first must not leave a shape whose user data
    // would name freed memory.
    Cleanup();
    Super::CleanupBeforeDestroy();
}

void Collider::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    if (IsActiveAndEnabled())
    {
        if (m_Shape != nullptr)
        {
            if (SupportsMaterial())
                SetMaterial(m_Material);
            SetIsTrigger(m_IsTrigger);
        }
        CreateIfNeeded();
        UpdateBodyMass();
    }
    else
    {
        Cleanup();
    }
}

void Collider::Deactivate(int /*deactivateMode*/)
{
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->ForgetColliderPairs(*this);
    Cleanup();
}

void Collider::SetEnabled(bool enabled)
{
    if (m_Enabled == enabled)
        return;
    m_Enabled = enabled;
    if (!enabled)
    {
        if (PhysicsManager* manager = GetPhysicsManager())
            manager->ForgetColliderPairs(*this);
    }
    Cleanup();
    CreateIfNeeded();
}

void Collider::ForceRecreate()
{
    if (IsActiveAndEnabled())
        Create(nullptr);
}

bool Collider::IsActiveAndEnabled() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy() && GetEnabled();
}

Transform* Collider::GetTransform() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->FindTransform() : nullptr;
}

core::string Collider::GetDescription() const
{
    return FormatSceneHierarchyPath(const_cast<Collider*>(this));
}

Collider* Collider::FromFilterData(const PhysicsKit::FilterData& data)
{
    const uintptr_t address = (static_cast<uintptr_t>(data.word3) << 32) | data.word1;
    return reinterpret_cast<Collider*>(address);
}

uint32_t Collider::ReportBitsForMask(uint32_t mask)
{
    // Mask bit 0: a component handles "OnCollisionStay"; bit 1: "OnCollisionEnter" or "OnCollisionExit".
    if ((mask & 1u) != 0)
        return kReportStayBits;
    if ((mask & 2u) != 0)
        return kReportEnterExitBits;
    return 0;
}

// --- Ignore set: sorted by address, no duplicates ---------------------------------------------------

void Collider::IgnoreCollision(Collider& other, bool ignore)
{
    if (&other == this)
        return;
    if (m_Shape != nullptr)
        m_Shape->setSimulationFilterData(m_Shape->getSimulationFilterData());
    SetMembership(m_IgnoreSet, other, ignore);
    SetMembership(other.m_IgnoredBy, *this, ignore);
    PhysicsManager::PairFilterInputsChanged();
}

bool Collider::IsIgnoring(const Collider& other) const
{
    Collider* key = const_cast<Collider*>(&other);
    return std::binary_search(m_IgnoreSet.begin(), m_IgnoreSet.end(), key);
}
