#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/PersistentManager.h"

// Classes the object-model tests register besides the engine's (before the types are numbered).
// Their names sort after every engine sibling, so the engine classes' first indices stay as in a
// player build.

// The README's example: a behaviour with stored fields.
class ExampleLamp : public Behaviour
{
    TAVIX_DECLARE_OBJECT(ExampleLamp, Behaviour)
    TAVIX_DECLARE_TRANSFER(ExampleLamp)

public:
    ExampleLamp(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    float m_Intensity = 1.0f;
    bool m_CastShadows = false;
    int32_t m_Range = 10;
    PPtr<Camera> m_Camera;
};

// Records the order of its destruction steps into s_Steps.
class TestLifecycleProbe : public EditorExtension
{
    TAVIX_DECLARE_OBJECT(TestLifecycleProbe, EditorExtension)

public:
    enum Step
    {
        kCleanupBeforeDestroy,
        kDestructor,
    };

    struct Record
    {
        Step step;
        int32_t instanceIDSeen;
        bool wasInMap;
    };

    TestLifecycleProbe(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    ~TestLifecycleProbe() override;
    void CleanupBeforeDestroy() override;

    // Batched deletion records destructors on its worker thread.
    static std::vector<Record> s_Steps;
    static std::mutex s_StepsLock;
};

// An abstract test class: registered, never instantiated.
class TestAbstractBase : public EditorExtension
{
    TAVIX_DECLARE_OBJECT(TestAbstractBase, EditorExtension)

public:
    TestAbstractBase(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    virtual void MustOverride() = 0;
};

constexpr int kExampleLampClassID = 9001;
constexpr int kTestLifecycleProbeClassID = 9002;
constexpr int kTestAbstractBaseClassID = 9003;
constexpr int kTestClassCount = 3;

void RegisterTestClasses();

// A persistence layer for the tests: file objects by instance id, with (file, path) places.
// FindOrLoadObject "loads" a registered id by creating an ExampleLamp under it.
class FakePersistentManager : public PersistentManager
{
public:
    struct Place
    {
        int32_t instanceID;
        FileAndPathID identifier;
    };

    FakePersistentManager() { SetPersistentManager(this); }
    ~FakePersistentManager() { SetPersistentManager(nullptr); }

    void MakeObjectUnpersistent(int instanceID, int mode) override { unpersisted.push_back({instanceID, mode}); }
    Object* FindOrLoadObject(int instanceID) override;
    Object* FindOrLoadObjectThreadSafe(int instanceID) override
    {
        ++threadSafeLoads;
        return FindOrLoadObject(instanceID);
    }
    Object* FindLoadedNotIntegrated(int) override { return nullptr; }
    bool IsObjectAvailableInFile(int instanceID) override { return FindPlace(instanceID) != nullptr; }
    void InstanceIDForFileAndPathID(const FileAndPathID& identifier, int& instanceID) override;
    void FileAndPathIDForInstanceID(int instanceID, FileAndPathID& identifier) override;

    const Place* FindPlace(int32_t instanceID) const;

    std::vector<Place> places;
    std::vector<std::pair<int, int>> unpersisted;
    std::vector<Object*> loaded;
    int threadSafeLoads = 0;
};
