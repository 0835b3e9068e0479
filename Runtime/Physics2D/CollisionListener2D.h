#pragma once

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Physics2D/Collision2D.h"
#include "Runtime/Physics2D/Kit/b2Contacts.h"
#include "Runtime/Physics2D/Physics2DColliderPairTable.h"

class Physics2DSettings;
class PhysicsBody2D;

// The engine's listener of the 2D world's contacts. It reduces the library contacts (one per pair of
// collider parts) to one record per pair of Collider2D components, follows each pair through its states
// during the step (Collision2D.h: began, ended, began-and-ended, touching, collider gone, remove), and
// after the step turns the states into "OnCollisionEnter2D" / "Stay" / "Exit" for solid pairs and
// "OnTriggerEnter2D" / "Stay" / "Exit" when either collider is a sensor. Contacts of colliders that use
// a ContactModifier2D are handed to it first. Main thread: called inside the world step.
class CollisionListener2D final : public b2WorldContactListener
{
public:
    using CollisionPairMap = Physics2DColliderPairTable<Collision2D>;

    void OnTouchBegin(b2Contact* contact) override;
    void OnTouchEnd(b2Contact* contact) override;
    void BeforeSolve(b2Contact* contact, const b2Manifold* previous) override;

    // After the step, with no immediate destruction allowed: Enter (and Exit for pairs that began and
    // ended in the step), Stay while a body of the pair is awake, Exit, in pair order; pairs that ended
    // leave the map. The settings' m_ChangeStopsCallbacks is read from settings (null: false).
    void DispatchCollisionMessages(const Physics2DSettings* settings);
    // Every pair of the collider that is not being removed takes state; queued messages that name it
    // are voided.
    void SetCollisionPairStates(const Collider2D* collider, int32_t state);
    // A body component that loses its library body is named by no record any more: the pairs it
    // carried go on (or end) with their colliders as receivers.
    void ForgetBody(const PhysicsBody2D* body);

    // The record of a pair, or null.
    Collision2D* FindPair(const Collider2D* a, const Collider2D* b);
    CollisionPairMap& GetPairs() { return m_Pairs; }

private:
    void Deliver(size_t index, bool changeStopsCallbacks);

    CollisionPairMap m_Pairs;
    dynamic_array<Collision2D> m_Pending{MemoryLabel::DynamicArray};
};
