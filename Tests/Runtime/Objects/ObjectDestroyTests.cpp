#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Tests/Runtime/Objects/ObjectTestClasses.h"

namespace
{
struct DestroyEventRecord
{
    int kind = -1;
    int32_t instanceID = 0;
    bool wasInMap = false;
    size_t stepsBefore = 0;
};

void RecordDestroyEvent(void* userData, Object* object, int kind)
{
    DestroyEventRecord& record = *static_cast<DestroyEventRecord*>(userData);
    record.kind = kind;
    record.instanceID = object->GetInstanceID();
    record.wasInMap = FindRegisteredObject(object->GetInstanceID()) == object;
    record.stepsBefore = TestLifecycleProbe::s_Steps.size();
}

class ObjectDestroy : public testing::Test
{
protected:
    void SetUp() override { TestLifecycleProbe::s_Steps.clear(); }
    void TearDown() override { TestLifecycleProbe::s_Steps.clear(); }
};
} // namespace

TEST_F(ObjectDestroy, EventFiresBeforeUnregisterThenCleanupThenDestructor)
{
    TestLifecycleProbe* probe = NewObject<TestLifecycleProbe>();
    const int32_t id = probe->GetInstanceID();
    DestroyEventRecord event;
    GetEventManager().AttachCallback(probe, RecordDestroyEvent, &event);

    DestroyAndFreeObject(probe);

    EXPECT_EQ(event.kind, Object::kDestroyEvent);
    EXPECT_EQ(event.instanceID, id);
    EXPECT_TRUE(event.wasInMap);
    EXPECT_EQ(event.stepsBefore, 0u);
    ASSERT_EQ(TestLifecycleProbe::s_Steps.size(), 2u);
    EXPECT_EQ(TestLifecycleProbe::s_Steps[0].step, TestLifecycleProbe::kCleanupBeforeDestroy);
    EXPECT_EQ(TestLifecycleProbe::s_Steps[0].instanceIDSeen, id);
    EXPECT_FALSE(TestLifecycleProbe::s_Steps[0].wasInMap);
    EXPECT_EQ(TestLifecycleProbe::s_Steps[1].step, TestLifecycleProbe::kDestructor);
    EXPECT_EQ(TestLifecycleProbe::s_Steps[1].instanceIDSeen, 0);
    EXPECT_EQ(FindRegisteredObject(id), nullptr);
    EXPECT_EQ(InstanceIDToObject(id), nullptr);

    DestroyAndFreeObject(nullptr);
    DestroyWithoutLocking(nullptr);
    DeleteUnregisteredObject(nullptr);
}

TEST_F(ObjectDestroy, PersistentObjectsAreForgottenByThePersistenceLayer)
{
    FakePersistentManager persistence;
    TestLifecycleProbe* probe = NewObject<TestLifecycleProbe>();
    probe->SetIsPersistent(true);
    const int32_t id = probe->GetInstanceID();
    DestroyAndFreeObject(probe);
    ASSERT_EQ(persistence.unpersisted.size(), 1u);
    EXPECT_EQ(persistence.unpersisted[0], std::make_pair(id, static_cast<int>(PersistentManager::kObjectDestroyed)));

    // Not persistent: the persistence layer is not asked.
    DestroyAndFreeObject(NewObject<TestLifecycleProbe>());
    EXPECT_EQ(persistence.unpersisted.size(), 1u);

    // Shutdown's form: forget the id, then destroy whatever is registered under it.
    TestLifecycleProbe* other = NewObject<TestLifecycleProbe>();
    const int32_t otherID = other->GetInstanceID();
    DestroyObjectByInstanceID(otherID);
    EXPECT_EQ(FindRegisteredObject(otherID), nullptr);
    EXPECT_EQ(persistence.unpersisted.back(), std::make_pair(otherID, static_cast<int>(PersistentManager::kForgetObject)));
    DestroyObjectByInstanceID(123456); // nothing registered: only the persistence layer hears of it
    EXPECT_EQ(persistence.unpersisted.back(), std::make_pair(123456, static_cast<int>(PersistentManager::kForgetObject)));

    // The unlocked form skips the persistence layer.
    TestLifecycleProbe* unlocked = NewObject<TestLifecycleProbe>();
    unlocked->SetIsPersistent(true);
    const size_t calls = persistence.unpersisted.size();
    DestroyWithoutLocking(unlocked);
    EXPECT_EQ(persistence.unpersisted.size(), calls);
}

TEST_F(ObjectDestroy, AnUnregisteredObjectNeverTakesAnotherObjectsEntry)
{
    TestLifecycleProbe* registered = NewObject<TestLifecycleProbe>();
    const int32_t id = registered->GetInstanceID();
    Object* shadow = Object::CreateFromTypeRecord(TypeOf<TestLifecycleProbe>(), id, MemoryLabel::BaseObject,
                                                  kCreateObjectUnregistered);
    ASSERT_NE(shadow, nullptr);
    DestroyAndFreeObject(shadow);
    EXPECT_EQ(FindRegisteredObject(id), registered);

    Object* unregistered = Object::CreateFromTypeRecord(TypeOf<TestLifecycleProbe>(), id, MemoryLabel::BaseObject,
                                                        kCreateObjectUnregistered);
    TestLifecycleProbe::s_Steps.clear();
    DeleteUnregisteredObject(unregistered); // destructor only
    ASSERT_EQ(TestLifecycleProbe::s_Steps.size(), 1u);
    EXPECT_EQ(TestLifecycleProbe::s_Steps[0].step, TestLifecycleProbe::kDestructor);
    EXPECT_EQ(FindRegisteredObject(id), registered);
    DestroyAndFreeObject(registered);
}
