#include "Tests/Runtime/Objects/ObjectTestClasses.h"

#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Tests/Runtime/Objects/GameObjectTestClasses.h"

TAVIX_IMPLEMENT_OBJECT(ExampleLamp, kExampleLampClassID)

template <class TransferFunction>
void ExampleLamp::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Align();
    transfer.Transfer(m_Range, "m_Range");
    transfer.Transfer(m_Camera, "m_Camera");
}

TAVIX_IMPLEMENT_TRANSFER(ExampleLamp)

TAVIX_IMPLEMENT_OBJECT(TestLifecycleProbe, kTestLifecycleProbeClassID)

std::vector<TestLifecycleProbe::Record> TestLifecycleProbe::s_Steps;
std::mutex TestLifecycleProbe::s_StepsLock;

TestLifecycleProbe::~TestLifecycleProbe()
{
    std::lock_guard<std::mutex> lock(s_StepsLock);
    s_Steps.push_back({kDestructor, GetInstanceID(), false});
}

void TestLifecycleProbe::CleanupBeforeDestroy()
{
    std::lock_guard<std::mutex> lock(s_StepsLock);
    s_Steps.push_back({kCleanupBeforeDestroy, GetInstanceID(), FindRegisteredObject(GetInstanceID()) == this});
}

TAVIX_IMPLEMENT_OBJECT(TestAbstractBase, kTestAbstractBaseClassID, .isAbstract = true)

void RegisterTestClasses()
{
    RegisterClass_ExampleLamp();
    RegisterClass_TestLifecycleProbe();
    RegisterClass_TestAbstractBase();
    RegisterGameObjectTestClasses();
}

const FakePersistentManager::Place* FakePersistentManager::FindPlace(int32_t instanceID) const
{
    for (const Place& place : places)
    {
        if (place.instanceID == instanceID)
            return &place;
    }
    return nullptr;
}

Object* FakePersistentManager::FindOrLoadObject(int instanceID)
{
    if (Object* object = FindRegisteredObject(instanceID))
        return object;
    if (FindPlace(instanceID) == nullptr)
        return nullptr;
    Object* object = Object::CreateFromTypeRecord(TypeOf<ExampleLamp>(), instanceID, MemoryLabel::BaseObject, kCreateObjectDefault);
    loaded.push_back(object);
    return object;
}

void FakePersistentManager::InstanceIDForFileAndPathID(const FileAndPathID& identifier, int& instanceID)
{
    instanceID = 0;
    for (const Place& place : places)
    {
        if (place.identifier.fileID == identifier.fileID && place.identifier.pathID == identifier.pathID)
            instanceID = place.instanceID;
    }
}

void FakePersistentManager::FileAndPathIDForInstanceID(int instanceID, FileAndPathID& identifier)
{
    const Place* place = FindPlace(instanceID);
    identifier = place != nullptr ? place->identifier : FileAndPathID();
}
