#pragma once

#include <cstring>

#include "Runtime/Foundation/Hash/Crc32.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/ObjectDestruction.h"

// The CRC-32 of a text: how curves name paths and attributes.
inline uint32_t TextHash(const char* text)
{
    return Crc32End(Crc32Update(Crc32Begin(), reinterpret_cast<const uint8_t*>(text), std::strlen(text)));
}

// Real, active game objects below one root; Destroy (or the record's end) destroys the root with
// them unless the test already did.
class AnimatedHierarchy
{
public:
    explicit AnimatedHierarchy(const char* rootName)
    {
        m_Root = CreateGameObjectWithTransform(rootName);
        m_RootID = m_Root->GetInstanceID();
        m_Root->Activate();
    }
    AnimatedHierarchy(const AnimatedHierarchy&) = delete;
    AnimatedHierarchy& operator=(const AnimatedHierarchy&) = delete;
    ~AnimatedHierarchy() { Destroy(); }

    void Destroy()
    {
        if (m_Root != nullptr && FindRegisteredObject(m_RootID) == m_Root)
            DestroyObjectChecked(m_Root, false);
        m_Root = nullptr;
    }
    GameObject* RootObject() const { return m_Root; }
    Transform* Root() const { return m_Root->FindTransform(); }
    Transform* Add(const char* name, Transform* parent) const
    {
        GameObject* child = CreateGameObjectWithTransform(name);
        child->FindTransform()->SetParent(parent);
        child->Activate();
        return child->FindTransform();
    }

private:
    GameObject* m_Root = nullptr;
    int32_t m_RootID = 0;
};
