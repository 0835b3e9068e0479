#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Tests/Runtime/Objects/ObjectTestClasses.h"

TEST(ObjectCreation, ModesDecideRegistration)
{
    const TypeRecord* lampType = TypeOf<ExampleLamp>();

    // No id given: every mode takes the next runtime id and registers (mode 1 too).
    for (int mode : {kCreateObjectDefault, kCreateObjectUnregistered, kCreateObjectDefaultNoLock})
    {
        SCOPED_TRACE(mode);
        Object* object = Object::CreateFromTypeRecord(lampType, 0, MemoryLabel::Renderer, mode);
        ASSERT_NE(object, nullptr);
        EXPECT_LT(object->GetInstanceID(), 0);
        EXPECT_EQ(FindRegisteredObject(object->GetInstanceID()), object);
        EXPECT_EQ(object->GetMemoryLabel(), MemoryLabel::Renderer);
        EXPECT_EQ(object->GetRuntimeTypeIndex(), static_cast<uint32_t>(lampType->runtimeTypeIndex));
        DestroyAndFreeObject(object);
    }

    // An id given: stored as is; mode 1 leaves the map alone.
    const struct
    {
        int mode;
        bool registered;
    } cases[] = {{kCreateObjectDefault, true}, {kCreateObjectUnregistered, false}, {kCreateObjectDefaultNoLock, true}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.mode);
        Object* object = Object::CreateFromTypeRecord(lampType, 4242, MemoryLabel::BaseObject, entry.mode);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetInstanceID(), 4242);
        EXPECT_EQ(object->GetRuntimeTypeIndex(), static_cast<uint32_t>(lampType->runtimeTypeIndex));
        EXPECT_EQ(FindRegisteredObject(4242) == object, entry.registered);
        if (entry.registered)
            DestroyAndFreeObject(object);
        else
            DeleteUnregisteredObject(object);
        EXPECT_EQ(FindRegisteredObject(4242), nullptr);
    }
}

TEST(ObjectCreation, UnregisteredObjectsAreRegisteredLaterByTheirCaller)
{
    // The persistence layer's path: create unregistered, then register with or without the lock.
    Object* locked = Object::CreateFromTypeRecord(TypeOf<ExampleLamp>(), 4301, MemoryLabel::BaseObject, kCreateObjectUnregistered);
    Object* unlocked = Object::CreateFromTypeRecord(TypeOf<ExampleLamp>(), 4302, MemoryLabel::BaseObject, kCreateObjectUnregistered);
    RegisterObjectLocked(locked);
    LockObjectCreation();
    RegisterObjectWithType(unlocked);
    UnlockObjectCreation();
    EXPECT_EQ(FindRegisteredObject(4301), locked);
    EXPECT_EQ(FindRegisteredObject(4302), unlocked);
    EXPECT_TRUE(unlocked->Is<ExampleLamp>());

    // An id already present keeps its object.
    Object* intruder = Object::CreateFromTypeRecord(TypeOf<ExampleLamp>(), 4301, MemoryLabel::BaseObject, kCreateObjectUnregistered);
    RegisterObjectLocked(intruder);
    EXPECT_EQ(FindRegisteredObject(4301), locked);
    DeleteUnregisteredObject(intruder);
    DestroyAndFreeObject(locked);
    DestroyAndFreeObject(unlocked);
}

TEST(ObjectCreation, MissingTypesFactoriesAndAbstractClassesGiveNull)
{
    EXPECT_EQ(Object::CreateFromTypeRecord(nullptr, 0, MemoryLabel::BaseObject, kCreateObjectDefault), nullptr);
    EXPECT_EQ(Object::CreateFromTypeRecord(TypeOf<TestAbstractBase>(), 0, MemoryLabel::BaseObject, kCreateObjectDefault),
              nullptr);
    EXPECT_EQ(Object::CreateFromTypeRecord(TypeOf<TestAbstractBase>(), 77, MemoryLabel::BaseObject, kCreateObjectDefault),
              nullptr);
    EXPECT_EQ(FindRegisteredObject(77), nullptr);

    const TypeRecord* placeholder = Object::PlaceholderTypeRecordForClassID(5555);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(Object::CreateFromTypeRecord(placeholder, 0, MemoryLabel::BaseObject, kCreateObjectDefault), nullptr);
}

TEST(ObjectCreation, RuntimeIdsStepDownByTwo)
{
    GameObject* first = NewObject<GameObject>();
    GameObject* second = NewObject<GameObject>();
    const int32_t next = NextRuntimeInstanceID();
    EXPECT_EQ(second->GetInstanceID(), first->GetInstanceID() - 2);
    EXPECT_EQ(next, second->GetInstanceID() - 2);
    EXPECT_EQ(first->GetInstanceID() % 2, 0);
    DestroyAndFreeObject(first);
    DestroyAndFreeObject(second);
}

TEST(ObjectCreation, FirstRuntimeIdsOfAProcessAreMinus12AndMinus14)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process, whose counter is untouched
    EXPECT_EXIT(
        {
            Object* first = NewObject<GameObject>();
            Object* second = NewObject<GameObject>();
            std::exit(first->GetInstanceID() == -12 && second->GetInstanceID() == -14 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(ObjectCreation, FindObjectsOfTypeFollowsDerivationAndSortsById)
{
    // Other suites may keep objects of engine classes alive: count relative to what is there.
    dynamic_array<int32_t> before(MemoryLabel::Test);
    Object::FindInstanceIDsOfType(TypeOf<Object>(), before, false);

    Object* fileLamp = Object::CreateFromTypeRecord(TypeOf<ExampleLamp>(), 700, MemoryLabel::BaseObject, kCreateObjectDefault);
    ExampleLamp* lampA = NewObject<ExampleLamp>();
    ExampleLamp* lampB = NewObject<ExampleLamp>();
    GameObject* gameObject = NewObject<GameObject>();

    dynamic_array<Object*> lamps(MemoryLabel::Test);
    Object::FindObjectsOfType(TypeOf<ExampleLamp>(), lamps, true);
    ASSERT_EQ(lamps.size(), 3u);
    EXPECT_EQ(lamps[0], lampB); // runtime ids are negative and fall: the newest comes first
    EXPECT_EQ(lamps[1], lampA);
    EXPECT_EQ(lamps[2], fileLamp);

    dynamic_array<int32_t> ids(MemoryLabel::Test);
    Object::FindInstanceIDsOfType(TypeOf<Object>(), ids, true);
    EXPECT_EQ(ids.size(), before.size() + 4);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    const size_t all = ids.size();
    Object::FindInstanceIDsOfType(nullptr, ids, true);
    EXPECT_EQ(ids.size(), all);

    EXPECT_EQ(DynamicObjectCast<Behaviour>(lampA), lampA);
    EXPECT_EQ(DynamicObjectCast<Tavix::Component>(gameObject), nullptr);
    EXPECT_EQ(DynamicObjectCast<Behaviour>(static_cast<Object*>(nullptr)), nullptr);

    for (Object* object : {fileLamp, static_cast<Object*>(lampA), static_cast<Object*>(lampB), static_cast<Object*>(gameObject)})
        DestroyAndFreeObject(object);
    lamps.clear();
    Object::FindObjectsOfType(TypeOf<ExampleLamp>(), lamps, false);
    EXPECT_TRUE(lamps.empty());
}

TEST(ObjectCreation, ConcurrentCreationUnderTheLockGivesDistinctRegisteredIds)
{
    constexpr int kThreads = 4;
    constexpr int kObjectsPerThread = 250;
    std::vector<std::vector<Object*>> created(kThreads);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            while (!go.load())
            {
            }
            for (int i = 0; i < kObjectsPerThread; ++i)
                created[t].push_back(Object::CreateFromTypeRecord(TypeOf<ExampleLamp>(), 0, MemoryLabel::BaseObject,
                                                                  kCreateObjectDefault));
        });
    }
    go.store(true);
    for (std::thread& thread : threads)
        thread.join();

    std::set<int32_t> ids;
    for (const std::vector<Object*>& objects : created)
    {
        for (Object* object : objects)
        {
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(FindRegisteredObject(object->GetInstanceID()), object);
            ids.insert(object->GetInstanceID());
        }
    }
    EXPECT_EQ(ids.size(), static_cast<size_t>(kThreads * kObjectsPerThread));

    // Destroy from several threads too; the map ends empty of them.
    threads.clear();
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (Object* object : created[t])
                DestroyAndFreeObject(object);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int32_t id : ids)
        EXPECT_EQ(FindRegisteredObject(id), nullptr);
}
