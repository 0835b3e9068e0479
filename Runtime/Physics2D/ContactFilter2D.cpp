/*
 * Decides whether the 2D world may have a contact between two library colliders. AcceptPair maps
 * both to their components and runs its tests in order, the first refusal ending the question:
 * enabled state, body kinds, then either the modifier masks or the settings' layer matrix, and
 * last the manager's ignored pairs. The helpers before it settle what a missing component, game
 * object or body component means.
 */
#include "Runtime/Physics2D/ContactFilter2D.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/ContactModifier2D.h"
#include "Runtime/Physics2D/Kit/b2RigidBody.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsBody2D.h"

namespace
{
bool IsEnabled(const Collider2D* collider)
{
    return collider != nullptr && collider->GetEnabled();
}

// A library collider made without a component counts as enabled, on layer 0, without modifier.
bool IsEnabledOrOwnerless(const Collider2D* collider)
{
    return collider == nullptr || collider->GetEnabled();
}

int LayerOf(const Collider2D* collider)
{
    const GameObject* gameObject = collider != nullptr ? collider->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? static_cast<int>(gameObject->GetLayer()) : 0;
}

// A kinematic body whose component lets it touch other non-dynamic bodies.
bool HasKinematicContacts(const b2Collider* collider)
{
    const b2RigidBody* body = collider->GetBody();
    if (body->GetKind() != kKinematicBody)
        return false;
    const PhysicsBody2D* component = static_cast<PhysicsBody2D*>(body->GetOwner());
    return component != nullptr && component->GetKinematicContacts();
}

bool UsesMaskedModifier(const Collider2D* collider)
{
    return collider != nullptr && collider->IsUsedByModifier() && collider->GetModifier() != nullptr && collider->GetModifier()->GetUseMask();
}

// Tests x's modifier against the other collider. GetUseMask is not looked at here: once one side
// masks, a modifier used by the other side applies too, even with its own mask switched off. A
// collider set to use a modifier but without one is refused.
bool PassesOneSide(const Collider2D* x, const Collider2D* other)
{
    if (!x->IsUsedByModifier())
        return true;
    const ContactModifier2D* modifier = x->GetModifier();
    if (modifier == nullptr || modifier->IgnoresCollider(other))
        return false;
    const int layer = LayerOf(other);
    // Layers outside 0 to 31 are refused before the shift, which would be undefined for them.
    // Layer 5 tests bit 1u << 5 = 32: a mask of 32 passes, a mask of 31 does not.
    if (layer < 0 || layer >= 32 || (modifier->GetMask() & (1u << layer)) == 0)
        return false;
    const b2Collider* first = other->GetCollider();
    return first != nullptr && first->GetBody()->GetKind() == kDynamicBody;
}
} // namespace

bool PassesContactModifierMasks(const Collider2D* a, const Collider2D* b)
{
    // The enabled tests come first because they also refuse null, which PassesOneSide would
    // dereference.
    return IsEnabled(a) && IsEnabled(b) && PassesOneSide(a, b) && PassesOneSide(b, a);
}

bool ContactFilter2D::AcceptPair(b2Collider* libraryA, b2Collider* libraryB)
{
    const Collider2D* a = Collider2D::FromLibrary(libraryA);
    const Collider2D* b = Collider2D::FromLibrary(libraryB);
    if (!IsEnabledOrOwnerless(a) || !IsEnabledOrOwnerless(b))
        return false;
    if (libraryA->GetBody()->GetKind() != kDynamicBody && libraryB->GetBody()->GetKind() != kDynamicBody)
    {
        const bool kinematicContacts = HasKinematicContacts(libraryA) || HasKinematicContacts(libraryB);
        if (!kinematicContacts && !libraryA->IsSensor() && !libraryB->IsSensor())
            return false;
    }
    // For such a pair the masks replace the layer matrix, so the matrix can't refuse it.
    if (UsesMaskedModifier(a) || UsesMaskedModifier(b))
    {
        if (!PassesContactModifierMasks(a, b))
            return false;
    }
    else
    {
        const Physics2DSettings* settings = GetPhysics2DSettings();
        if (settings != nullptr && GetIgnoreLayerCollision(*settings, LayerOf(a), LayerOf(b)))
            return false;
    }
    const Physics2DManager* manager = static_cast<Physics2DManager*>(GetPhysics2DManager());
    return manager == nullptr || !IsCollisionIgnored(*manager, a, b);
}
