/*
 * Keeps a canvas group's stored state and works out the combined group alpha that canvases draw
 * with. Alpha is never cached here: each query walks the transform chain and multiplies the
 * enabled groups it meets, and a nested canvas continues from its parent canvas's result. Changes
 * travel the other way, as a message sent down the subtree by NotifyGroupChanged after an alpha
 * change, a hierarchy change or a load. Code that alters a group's effect has to go through that
 * method for listeners to hear of it.
 */
#include "Runtime/UI/CanvasGroup.h"

#include <cmath>

#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/UI/Canvas.h"

namespace UI
{
TAVIX_IMPLEMENT_OBJECT(CanvasGroup, 225, .classNamespace = "UI", .initialize = &CanvasGroup::InitializeClass)

namespace
{
// After-load modes that leave the subtree untold: both bits set.
constexpr unsigned kQuietAfterLoadModes = kAfterLoadFromDisk | kAfterLoadCreated;

// The first enabled group of the game object, if any.
const CanvasGroup* FindEnabledGroup(const GameObject& gameObject)
{
    // The list's type indices are tested first: most game objects have no group at all.
    const TypeRecord* groupType = TypeOf<CanvasGroup>();
    // A disabled group doesn't end the search, so an enabled one later in the component list still
    // counts. When several are enabled, the first in list order wins and the others add nothing.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!IsDerivedFromRuntimeIndex(static_cast<uint32_t>(gameObject.GetComponentTypeIndexAtIndex(i)), groupType))
            continue;
        const Tavix::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component != nullptr && component->GetEnabled())
            return static_cast<const CanvasGroup*>(component);
    }
    return nullptr;
}
} // namespace

void CanvasGroup::InitializeClass()
{
    if (EngineMessages::OnTransformParentChanged.IsValid())
        RegisterMessageHandlers(GetMessageDispatchTable());
}

void CanvasGroup::RegisterMessageHandlers(MessageDispatchTable& table)
{
    // Both messages share one handler, which casts its receiver straight to CanvasGroup; that
    // holds because the callbacks are registered for this type.
    table.AddMessageCallback(TypeOf<CanvasGroup>(), EngineMessages::OnTransformParentChanged, &OnHierarchyChangedHandler,
                             nullptr);
    table.AddMessageCallback(TypeOf<CanvasGroup>(), EngineMessages::OnTransformChildrenChanged,
                             &OnHierarchyChangedHandler, nullptr);
}

void CanvasGroup::OnHierarchyChangedHandler(Tavix::Component* receiver, int, MessageData*)
{
    CanvasGroup* group = static_cast<CanvasGroup*>(receiver);
    if (group->GetEnabled())
        group->NotifyGroupChanged();
}

template <class TransferFunction>
void CanvasGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Names and order here define the stored form, so changing either affects how existing data
    // loads.
    transfer.Transfer(m_Alpha, "m_Alpha");
    transfer.Transfer(m_Interactable, "m_Interactable");
    transfer.Transfer(m_BlocksRaycasts, "m_BlocksRaycasts");
    transfer.Transfer(m_IgnoreParentGroups, "m_IgnoreParentGroups");
    TransferAlign(transfer);
}

TAVIX_IMPLEMENT_TRANSFER(CanvasGroup)
TAVIX_IMPLEMENT_JSON_TRANSFER(CanvasGroup)

void CanvasGroup::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    // A mode with just one of the two bits still notifies; the test needs both to stay quiet.
    if ((modeFlags & kQuietAfterLoadModes) != kQuietAfterLoadModes)
        NotifyGroupChanged();
}

void CanvasGroup::CheckConsistency()
{
    Super::CheckConsistency();
    // NaN fails both comparisons of the clamp below and would pass through it, so it is replaced
    // first.
    if (std::isnan(m_Alpha))
        m_Alpha = 1.0f;
    m_Alpha = m_Alpha < 0.0f ? 0.0f : (m_Alpha > 1.0f ? 1.0f : m_Alpha);
}

void CanvasGroup::SetAlpha(float alpha)
{
    // NaN is refused here because the clamp would let it through, and one NaN would spoil every
    // product below this group.
    if (alpha == m_Alpha || std::isnan(alpha))
        return;
    m_Alpha = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
    if (GetEnabled())
        NotifyGroupChanged();
}

// Doesn't test whether the group is enabled, since it also runs when the group is unregistered and
// the subtree must hear of that too. Callers that care check GetEnabled first.
void CanvasGroup::NotifyGroupChanged()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    if (Transform* transform = gameObject->FindTransform())
        transform->DispatchMessageToSubtree(EngineMessages::OnCanvasGroupChanged, nullptr);
}

float AccumulateGroupAlpha(Transform* transform, const Transform* stop, float start)
{
    float alpha = 1.0f;
    for (Transform* node = transform; node != nullptr && node != stop; node = node->GetParent())
    {
        const GameObject* gameObject = node->GetGameObjectPtr();
        const CanvasGroup* group = gameObject != nullptr ? FindEnabledGroup(*gameObject) : nullptr;
        if (group == nullptr)
            continue;
        // With 0.5 on the node and 0.8 on its parent, the product is 0.4 times start. If the 0.5
        // group ignores parent groups, the result is 0.5 and both the 0.8 and start are dropped.
        alpha *= group->GetAlpha();
        if (group->GetIgnoreParentGroups())
            return alpha;
    }
    return alpha * start;
}

// Recurses up to the root canvas, whose walk starts from 1. The parent canvas's own transform is
// the exclusive stop, because its groups are already in the start value and would otherwise be
// multiplied twice. Without a transform the inherited value is returned as is.
float Canvas::GetGroupAlpha() const
{
    float start = 1.0f;
    const Transform* stop = nullptr;
    if (m_ParentCanvas != nullptr)
    {
        start = m_ParentCanvas->GetGroupAlpha();
        stop = m_ParentCanvas->GetTransform();
    }
    Transform* transform = GetTransform();
    return transform != nullptr ? AccumulateGroupAlpha(transform, stop, start) : start;
}
} // namespace UI
