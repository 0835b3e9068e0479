#pragma once

#include <string>
#include <vector>

#include "Runtime/Objects/Transform.h"
#include "Tests/Runtime/Objects/GameObjectTestClasses.h"

// Game objects with transforms, and a record of the transform messages their transforms receive
// (the dispatch table gives class Transform recording handlers; rect transforms keep their own
// OnTransformChanged handler).
class TransformTest : public GameObjectTest
{
public:
    struct Message
    {
        std::string name;
        std::string object; // the game object's name
        int flags;          // OnTransformChanged only, else 0

        bool operator==(const Message& other) const = default;
    };
    static std::vector<Message> s_Messages;

protected:

    void SetUp() override;
    void TearDown() override;

    // A game object with a transform, made the last child of parent (local pose kept).
    Transform* Make(const char* name, Transform* parent = nullptr);
    template <class T>
    T* MakeAs(const char* name, Transform* parent = nullptr)
    {
        GameObject* gameObject = MakeGameObject(name);
        T* transform = Add<T>(gameObject);
        if (parent != nullptr)
            transform->SetParent(parent, Transform::kLocalPositionStays);
        return transform;
    }
    // A full tree of the given depth below root (depth 0: root alone) with fanOut children each.
    std::vector<Transform*> MakeTree(const char* rootName, int depth, int fanOut);

    // The messages recorded since the last call (and forgets them).
    std::vector<Message> TakeMessages();
    // Only the OnTransformChanged ones, as (object, flags).
    std::vector<std::pair<std::string, int>> TakeChanges();
};

// Checks the invariants of the hierarchy store of transform's tree against the transforms' links:
// chain in depth-first order of m_Children, parent indices, deep counts, back links, and the free
// chain holding every other entry exactly once.
::testing::AssertionResult HierarchyIsConsistent(Transform& anyInTree);
