#include "Runtime/Objects/CloneObject.h"

#include <algorithm>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Objects/AfterLoadQueue.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/BlockMemoryCacheWriter.h"
#include "Runtime/Objects/CloneObjectParts.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/StreamWriter.h"

namespace
{
// The copy is written and read without the owner links and the transform parent and child links: the
// hierarchy copy has made them already (a derived transform such as RectTransform is serialized and
// would otherwise take its source's father).
constexpr TransferOptions kCloneTransferFlags = kTransferSkipOwnerLinks | Transform::kTransferSkipHierarchyLinks;
// Reading into a fresh copy of a live object rather than loading from a file.
constexpr TransferOptions kCloneReadFlags = kCloneTransferFlags | (1u << 28);
constexpr const char* kCloneSuffix = "(Clone)";

// Answers the copy's id for references to objects of the copied set, the id itself otherwise.
class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const TempRemapTable& table) : m_Table(table) {}

    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags) override
    {
        int32_t copyID = instanceID;
        return m_Table.Find(instanceID, copyID) ? copyID : instanceID;
    }

private:
    const TempRemapTable& m_Table;
};

// Resolves an id the way references do, loading a persistent object that is not in memory.
Object* ResolveObject(int32_t instanceID)
{
    return static_cast<Object*>(PPtr<Object>(instanceID));
}

bool IsExactly(const Object& object, const TypeRecord* type)
{
    return object.GetType() == type;
}

void CollectAndCreateClones(Object& source, Transform* parent, TempRemapTable& table)
{
    table.Reserve(TempRemapTable::kInitialCapacity);

    GameObject* gameObject = DynamicObjectCast<GameObject>(&source);
    if (gameObject == nullptr)
    {
        if (Tavix::Component* component = DynamicObjectCast<Tavix::Component>(&source))
            gameObject = component->GetGameObjectPtr();
    }

    LockObjectCreation();
    if (gameObject != nullptr)
    {
        if (Transform* root = gameObject->FindTransform())
        {
            CloneTransformHierarchy(*root, parent, table);
        }
        else
        {
            // Without a transform there is no hierarchy: the game object and its components alone.
            Transform* unused = nullptr;
            CloneGameObjectShell(*gameObject, table, unused);
        }
    }
    else if (Object* copy = CreateEmptyLike(source))
    {
        table.Add(source.GetInstanceID(), copy->GetInstanceID());
    }
    UnlockObjectCreation();

    table.Sort();
}

// Writes source into the shared blocks and reads the blocks back into copy.
void CopySerializedData(Object& source, Object& copy, BlockMemoryCacheWriter& blocks)
{
    StreamWriter writer(kCloneTransferFlags);
    writer.GetCachedWriter().InitWrite(blocks);
    source.VirtualTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();

    const size_t length = static_cast<size_t>(blocks.GetFileLength());
    MemoryCacherReadBlocks stream(blocks.GetBlocks(), length, BlockMemoryCacheWriter::kBlockSize);
    StreamReader reader(kCloneReadFlags, copy.GetMemoryLabel());
    reader.GetCachedReader().InitRead(stream, 0, length);
    copy.VirtualTransfer(reader);
    reader.GetCachedReader().End();
}

Transform* TransformOf(Object* object)
{
    if (GameObject* gameObject = DynamicObjectCast<GameObject>(object))
        return gameObject->FindTransform();
    if (Tavix::Component* component = DynamicObjectCast<Tavix::Component>(object))
    {
        if (Transform* transform = DynamicObjectCast<Transform>(component))
            return transform;
        if (GameObject* owner = component->GetGameObjectPtr())
            return owner->FindTransform();
    }
    return nullptr;
}

void AppendCloneSuffix(Object& copy)
{
    const core::string name = core::string(copy.GetName()) + kCloneSuffix;
    copy.SetName(name.c_str());
}

void SendChildrenChanged(Transform* parent)
{
    if (parent == nullptr)
        return;
    if (GameObject* gameObject = parent->GetGameObjectPtr())
    {
        MessageData data;
        gameObject->DispatchMessage(EngineMessages::OnTransformChildrenChanged, &data);
    }
}
} // namespace

TempRemapTable::TempRemapTable() : m_Pairs(LabelAllocator<Pair>(MemoryLabel::TempAlloc))
{
}

void TempRemapTable::Sort()
{
    std::sort(m_Pairs.begin(), m_Pairs.end(), [](const Pair& a, const Pair& b) { return a.first < b.first; });
}

bool TempRemapTable::Find(int32_t sourceID, int32_t& copyID) const
{
    const auto found = std::lower_bound(m_Pairs.begin(), m_Pairs.end(), sourceID,
                                        [](const Pair& pair, int32_t id) { return pair.first < id; });
    if (found == m_Pairs.end() || found->first != sourceID)
        return false;
    copyID = found->second;
    return true;
}

Object* CreateEmptyLike(const Object& source)
{
    // Script behaviours would be bound to the source's script here; this engine has none yet.
    return Object::CreateFromTypeRecord(source.GetType(), 0, MemoryLabel::BaseObject, kCreateObjectDefaultNoLock);
}

// 1. Create the empty copies (hierarchy records copied directly) and sort the pairs.
// 2. One block writer, one remapper over the table for the whole operation.
// 3. Per pair in source-id order: skip exact GameObjects and Transforms (already copied); write the
//    source, read it into the copy, redirect the copy's references into the copied set.
// 4. Answer the copy of source.
Object* CloneObjectGraph(Object* source, Transform* parent, TempRemapTable& table)
{
    if (source == nullptr)
        return nullptr;
    CollectAndCreateClones(*source, parent, table);

    BlockMemoryCacheWriter blocks(MemoryLabel::TempAlloc);
    RemapFunctorTempRemapTable functor(table);
    PPtrRemapper remapper(kCloneTransferFlags, 1);
    remapper.SetGenerateIDFunctor(&functor);

    const TypeRecord* gameObjectType = TypeOf<GameObject>();
    const TypeRecord* transformType = TypeOf<Transform>();
    for (const TempRemapTable::Pair& pair : table)
    {
        Object* original = ResolveObject(pair.first);
        if (original == nullptr || IsExactly(*original, gameObjectType) || IsExactly(*original, transformType))
            continue;
        Object* copy = InstanceIDToObject(pair.second);
        if (copy == nullptr)
            continue;
        CopySerializedData(*original, *copy, blocks);
        copy->VirtualTransfer(remapper);
    }

    int32_t copyID = 0;
    if (!table.Find(source->GetInstanceID(), copyID))
        return nullptr;
    return InstanceIDToObject(copyID);
}

void AwakeClones(TempRemapTable& table)
{
    AfterLoadQueue queue(MemoryLabel::TempAlloc);
    queue.Reserve(table.size());
    for (const TempRemapTable::Pair& pair : table)
    {
        Object* copy = InstanceIDToObject(pair.second);
        if (copy == nullptr)
            continue;
        copy->SetHideFlags(0);
        queue.Add(copy);
    }
    queue.RunAfterLoad(kAfterLoadCreated, false);
}

Object* CloneSingle(Object* source)
{
    TempRemapTable table;
    Object* copy = CloneObjectGraph(source, nullptr, table);
    if (copy != nullptr)
        AppendCloneSuffix(*copy);
    AwakeClones(table);
    return copy;
}

Object* CloneSingleWithParent(Object* source, Transform* parent, bool worldPositionStays)
{
    TempRemapTable table;
    Object* copy = CloneObjectGraph(source, parent, table);
    if (copy != nullptr)
    {
        AppendCloneSuffix(*copy);
        if (worldPositionStays)
            CopyWorldPose(source, copy);
    }
    AwakeClones(table);
    SendChildrenChanged(parent);
    return copy;
}

Object* CloneSingleWithPositionRotation(Object* source, Transform* parent, const Vector3f& position,
                                        const Quaternionf& rotation, TempRemapTable& table)
{
    Object* copy = CloneObjectGraph(source, parent, table);
    if (copy == nullptr)
        return nullptr;
    Transform* transform = TransformOf(copy);
    AppendCloneSuffix(*copy);
    if (transform != nullptr)
    {
        transform->SetPosition(position);
        transform->SetRotation(rotation);
    }
    return copy;
}

Object* InstantiateSingle(Object* source, const Vector3f& position, const Quaternionf& rotation)
{
    TempRemapTable table;
    Object* copy = CloneSingleWithPositionRotation(source, nullptr, position, rotation, table);
    AwakeClones(table);
    return copy;
}

Object* InstantiateSingleWithParent(Object* source, Transform* parent, const Vector3f& position,
                                    const Quaternionf& rotation)
{
    TempRemapTable table;
    Object* copy = CloneSingleWithPositionRotation(source, parent, position, rotation, table);
    AwakeClones(table);
    SendChildrenChanged(parent);
    return copy;
}
