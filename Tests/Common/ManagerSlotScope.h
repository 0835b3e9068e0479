#pragma once

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectLifetime.h"

// A manager (or nothing) in a slot while this lives; the slot gets back what it held before, since a
// test that leaves its manager behind hands it to the next one. The manager is not owned.
class ManagerSlotScope
{
public:
    ManagerSlotScope(ManagerSlot slot, GameManager* manager) : m_Slot(slot), m_Former(GetManagerBySlot(slot))
    {
        SetManagerBySlot(m_Slot, manager);
    }
    ~ManagerSlotScope() { SetManagerBySlot(m_Slot, m_Former); }
    ManagerSlotScope(const ManagerSlotScope&) = delete;
    ManagerSlotScope& operator=(const ManagerSlotScope&) = delete;

    // For tests that switch managers within the scope; the destructor still restores the former one.
    void Set(GameManager* manager) { SetManagerBySlot(m_Slot, manager); }

private:
    ManagerSlot m_Slot;
    GameManager* m_Former;
};

// A new manager of type T in its slot while this lives: the slot gets back what it held before, then
// the manager is destroyed.
template <class T>
class NewManagerInSlot
{
public:
    explicit NewManagerInSlot(ManagerSlot slot) : m_Manager{NewObject<T>()}, m_Slot(slot, m_Manager.object) {}
    NewManagerInSlot(const NewManagerInSlot&) = delete;
    NewManagerInSlot& operator=(const NewManagerInSlot&) = delete;

    T* operator->() const { return m_Manager.object; }
    T* Get() const { return m_Manager.object; }

private:
    struct Owned
    {
        T* object;
        ~Owned() { DestroyAndFreeObject(object); }
    };
    // Declared in this order so that the slot is restored before the manager goes.
    Owned m_Manager;
    ManagerSlotScope m_Slot;
};
