/*
 * Exercises the script-side object, game object, component and resource calls against live engine
 * objects and checks what scripts would see: results, exception texts and log lines. The recurring
 * theme is that a managed wrapper outlives the engine object it stands for, so many tests destroy
 * the engine half and go on using the wrapper. Objects made directly with VortanNew are destroyed
 * by hand, while scoped helpers hold the others. The tag tests share the tag manager in its global
 * slot and change it as they run, so they put its names back before they end. Small script
 * components registered here serve as things to find, clone and send messages to.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanStringPool.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Textures/Procedural/SubstanceSystem.h"
#include "Runtime/Vortan/InternalCalls/ComponentBindings.h"
#include "Runtime/Vortan/InternalCalls/ObjectBindings.h"
#include "Runtime/Vortan/InternalCalls/ScriptObjectBindings.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"

using namespace EngineApiTests;
namespace Api = TavixEngine;

namespace
{
// A script component of the test image.
class Marker : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(Marker, TavixEngine::VortanBehaviour)

public:
    // Counts calls over all instances together, so a test can tell how many components a message
    // reached without asking each one.
    void Ping() { ++s_Pings; }
    // Shared by the whole process and not reset by construction, so a test that counts must set it
    // to 0 first.
    static inline int s_Pings = 0;
};

// Names a script component, stored; a clone's copy must name the copy's own.
class Partner : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(Partner, TavixEngine::VortanBehaviour)

public:
    // A single reference and an array of references are both kept, because a clone has to redirect
    // the two shapes alike.
    Marker* partner = nullptr;
    System::ArrayOf<Marker*>* partners = nullptr;
};

::GameObject* NativeOf(Api::GameObject* wrapper)
{
    // The leading colons pick the engine's class over the script class of the same name. The cast
    // is unchecked, so the wrapper must stand for a live engine object that really is a game
    // object.
    return static_cast<::GameObject*>(ScriptingObjectToNative(wrapper));
}
} // namespace

// Ping is registered under its own name, which is the text the message test sends.
VORTAN_CLASS_BEGIN(Marker, "EngineApiTests.dll", "Game", "Marker", kVortanTypeAttrPublic)
    VORTAN_METHOD(Ping, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Partner, "EngineApiTests.dll", "Game", "Partner", kVortanTypeAttrPublic)
    VORTAN_FIELD(partner, kVortanFieldAttrPublic);
    VORTAN_FIELD(partners, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

TEST(EngineObject, TheEngineClassesAreTheImagesOwn)
{
    // These are address comparisons: the class looked up by name and the class of the C++ type
    // must be one object, since the wrappers below carry a class pointer and not a name.
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    EXPECT_EQ(core.component, Api::Component::StaticClass());
    EXPECT_EQ(core.vortanBehaviour, TavixEngine::VortanBehaviour::StaticClass());
    EXPECT_EQ(core.scriptableObject, TavixEngine::ScriptableObject::StaticClass());
    EXPECT_EQ(core.stateMachineBehaviour, TavixEngine::StateMachineBehaviour::StaticClass());
    EXPECT_EQ(core.coroutine, TavixEngine::Coroutine::StaticClass());
    EXPECT_EQ(core.waitForSeconds, TavixEngine::WaitForSeconds::StaticClass());
    EXPECT_NE(core.attributeHelperEngineGetRequiredComponents, nullptr);
    EXPECT_NE(core.attributeHelperEngineGetDefaultExecutionOrderFor, nullptr);
    ScriptGameObject root("Root");
    // The class table binds engine game objects and transforms to the script classes.
    EXPECT_EQ(root->m_VortanClass, Api::GameObject::StaticClass());
    EXPECT_EQ(root->get_transform()->m_VortanClass, Api::Transform::StaticClass());
}

TEST(EngineObject, ADestroyedWrapperBehavesAsNullEverywhereWithoutTouchingFreedMemory)
{
    // Made without the scoped helper, because the test destroys both itself and keeps working with
    // the wrappers.
    Api::GameObject* kept = VortanNew<Api::GameObject>(Text("Doomed"));
    Api::GameObject* other = VortanNew<Api::GameObject>(Text("Other"));
    EXPECT_TRUE(Api::Object::Equal(kept, kept));
    EXPECT_FALSE(Api::Object::Equal(kept, other));
    EXPECT_TRUE(Api::Object::IsAlive(kept));
    EXPECT_FALSE(kept->Equals(nullptr));
    // Taken while the object lives; after the destruction the wrapper answers 0 and the old id
    // could no longer be asked about.
    const int32_t id = kept->ReadInstanceId();
    EXPECT_NE(id, 0);
    EXPECT_TRUE(Api::Object::DoesObjectWithInstanceIDExist(id));

    Api::Object::DestroyImmediate(kept, false);
    EXPECT_FALSE(Api::Object::DoesObjectWithInstanceIDExist(id));
    // The second object is destroyed as well, so that two dead wrappers can be compared with each
    // other further down.
    Api::Object::DestroyImmediate(other, false);
    // The engine object is freed; every test below reads only the wrapper (ASan checks it).
    EXPECT_TRUE(Api::Object::Equal(kept, nullptr));
    // The dead wrapper is tried on either side of the comparison, as the operator has to look past
    // a null in both positions.
    EXPECT_TRUE(Api::Object::Equal(nullptr, kept));
    EXPECT_FALSE(Api::Object::NotEqual(kept, nullptr));
    EXPECT_FALSE(Api::Object::IsAlive(kept));
    EXPECT_TRUE(kept->Equals(nullptr));
    EXPECT_FALSE(kept->Equals(System::String::New("Doomed"))) << "a managed object that is no engine object";
    // Being equal to null does not make dead wrappers equal to each other, so this equality must
    // not be treated as transitive.
    EXPECT_FALSE(Api::Object::Equal(kept, other)) << "two destroyed wrappers are still two objects";
    EXPECT_EQ(kept->ReadInstanceId(), 0);
    EXPECT_EQ(kept->ToString()->ToUtf8(), "null");
    // Calls that need the engine object raise, with an empty message after the colon, whereas the
    // comparisons, the id and ToString above still answer.
    EXPECT_EQ(Raised([&] { kept->get_name(); }), "System.NullReferenceException: ");
    // rfind with position 0 can match only at the start, so this checks the exception type and
    // leaves the message open.
    EXPECT_EQ(Raised([] { Api::Object::HasLiveEngineObject(nullptr); }).rfind("System.NullReferenceException", 0), 0u);
    // Destroying null is accepted quietly and raises nothing.
    EXPECT_EQ(Raised([] { Api::Object::DestroyImmediate(nullptr, true); }), "nothing");
}

TEST(EngineObject, TheInstanceIdIsReadFromTheEngineObjectAtTheOffsetTheEngineAnswers)
{
    ScriptGameObject go("Reader");
    EXPECT_EQ(Api::Object::GetOffsetOfInstanceIDInCPlusPlusObject(), 8);
    EXPECT_EQ(Raised([] { Api::Object::EnsureRunningOnMainThread(); }), "nothing");
    // The wrapper reads the id straight from the engine object's memory at the offset above, while
    // the right-hand side asks the engine. Moving the id within the engine object without changing
    // the offset would make the two disagree.
    EXPECT_EQ(go->ReadInstanceId(), NativeOf(go.Get())->GetInstanceID());
    // Looked at after ReadInstanceId has run, as the static field holds the engine's answer only
    // once it has been needed.
    EXPECT_EQ(Api::Object::instanceIdOffset, 8) << "asked once, then kept";
    EXPECT_TRUE(Api::Object::DoesObjectWithInstanceIDExist(go->ReadInstanceId()));
    // Zero is what a destroyed wrapper gives as its id, so it must never name a live object.
    EXPECT_FALSE(Api::Object::DoesObjectWithInstanceIDExist(0));
}

TEST(EngineObject, NamesHideFlagsAndTheDescription)
{
    ScriptGameObject go("Crate");
    go->set_name(Text("Barrel"));
    EXPECT_EQ(go->get_name()->ToUtf8(), "Barrel");
    // The description is the current name followed by the full script class name in brackets, so
    // it changes with set_name.
    EXPECT_EQ(go->ToString()->ToUtf8(), "Barrel (TavixEngine.GameObject)");
    // 0x1FF has nine bits set. Keeping the lowest seven gives 0x1FF & 0x7F = 0x7F, so the two
    // upper bits are dropped without an error.
    go->set_hideFlags(static_cast<TavixEngine::HideFlags>(0x1FF));
    EXPECT_EQ(static_cast<int32_t>(go->get_hideFlags()), 0x7F) << "the engine keeps 7 bits";
    Api::GameObject* unnamed = VortanNew<Api::GameObject>();
    EXPECT_EQ(unnamed->get_name()->ToUtf8(), "New Game Object");
    Api::Object::DestroyImmediate(unnamed, false);
}

TEST(EngineObject, InstantiateChecksItsArgumentsPerForm)
{
    ScriptGameObject parent("Parent");
    Api::Transform* parentTransform = parent->get_transform();
    const TavixEngine::Vector3 at(1.0f, 2.0f, 3.0f);
    const TavixEngine::Quaternion turn = TavixEngine::Quaternion::Identity();
    // Built from the class's own constant, so rewording the message does not break the test; what
    // is checked is which forms raise it.
    const std::string nullSource = std::string("System.ArgumentException: ") + Api::Object::kNullSourceMessage;
    // The cast of nullptr selects the overload for a plain Object; a bare nullptr gives the
    // generic form no type to deduce.
    EXPECT_EQ(Raised([] { Api::Object::Instantiate(static_cast<Api::Object*>(nullptr)); }), nullSource);
    EXPECT_EQ(Raised([&] { Api::Object::Instantiate(static_cast<Api::Object*>(nullptr), at, turn); }), nullSource);
    EXPECT_EQ(Raised([&] { Api::Object::Instantiate(static_cast<Api::Object*>(nullptr), parentTransform, true); }), nullSource);
    // Without a parent these forms skip the check and the engine refuses the null source.
    EXPECT_EQ(Raised([&] { Api::Object::Instantiate(static_cast<Api::Object*>(nullptr), at, turn, nullptr); }),
              "System.NullReferenceException: ");
    EXPECT_EQ(Raised([&] { Api::Object::Instantiate(static_cast<Api::Object*>(nullptr), static_cast<Api::Transform*>(nullptr)); }),
              "System.NullReferenceException: ");

    // Asking for an abstract class yields null and not an exception, so callers have to check the
    // result.
    TavixEngine::ScriptableObject* asset = TavixEngine::ScriptableObject::CreateInstanceOfType(
        VortanApiClassGetSystemType(TavixEngine::StateMachineBehaviour::StaticClass()));
    EXPECT_EQ(asset, nullptr) << "an abstract class makes no instance";
}

TEST(EngineObject, ClonesTakeTheCloneNameAndTheirParentsPose)
{
    ScriptGameObject source("Piece");
    ScriptGameObject parent("Board");
    // The parent stands at x = 10 and the source at x = 1, which makes a kept local pose and a
    // kept world pose give different numbers below.
    parent->get_transform()->set_position(TavixEngine::Vector3(10.0f, 0.0f, 0.0f));
    source->get_transform()->set_position(TavixEngine::Vector3(1.0f, 0.0f, 0.0f));

    // The type is deduced from the argument, so the clone comes back as a GameObject without a
    // cast.
    Api::GameObject* copy = Api::Object::Instantiate(source.Get());
    EXPECT_EQ(copy->get_name()->ToUtf8(), "Piece(Clone)");
    EXPECT_FALSE(Api::Object::Equal(copy, source.Get()));
    // Source and parent: the local pose is kept (the world pose moves with the parent).
    auto* local = static_cast<Api::GameObject*>(Api::Object::Instantiate(static_cast<Api::Object*>(source.Get()), parent->get_transform()));
    // The local x of 1 now counts from the parent at 10: 10 + 1 = 11.
    EXPECT_FLOAT_EQ(local->get_transform()->get_position().x, 11.0f);
    // The generic form with a parent keeps the world pose.
    Api::GameObject* world = Api::Object::Instantiate(source.Get(), parent->get_transform());
    EXPECT_FLOAT_EQ(world->get_transform()->get_position().x, 1.0f);
    // Staying at world x = 1 under a parent at 10 takes a local x of 1 - 10 = -9.
    EXPECT_FLOAT_EQ(world->get_transform()->get_localPosition().x, -9.0f);
    // The given position replaces the source's own; without that the clone's y would be 0.
    Api::GameObject* placed = Api::Object::Instantiate(source.Get(), TavixEngine::Vector3(0.0f, 5.0f, 0.0f),
                                             TavixEngine::Quaternion::Identity());
    EXPECT_FLOAT_EQ(placed->get_transform()->get_position().y, 5.0f);
    // Two of the clones are children of the board; they are destroyed here, while the scoped
    // parent is still alive.
    for (Api::GameObject* made : {copy, local, world, placed})
        Api::Object::DestroyImmediate(made, false);
}

TEST(EngineObject, AClonesScriptFieldsNameTheCopiesOfTheScriptComponentsTheyName)
{
    ScriptGameObject source("Holder");
    Api::GameObject* child = VortanNew<Api::GameObject>(Text("Named"));
    // The component to be named lies inside the cloned hierarchy, so it is copied too and the
    // references have a copy to point at.
    child->get_transform()->SetParent(source->get_transform(), false);
    Marker* named = child->AddComponentOfType<Marker>();
    // The holder made after what it names: the clone copies it first, before the named copy has an instance.
    Partner* holder = source->AddComponentOfType<Partner>();
    holder->partner = named;
    holder->partners = System::ArrayOf<Marker*>::New(1);
    (*holder->partners)[0] = named;

    Api::GameObject* copy = Api::Object::Instantiate(source.Get());
    Partner* copied = copy->GetComponentOfType<Partner>();
    // The source has one child, so child 0 of the copy is the copy of the named object.
    Marker* copiedNamed = copy->get_transform()->GetChild(0)->GetComponentOfType<Marker>();
    // Asserted first, because two nulls would compare equal below and hide a reference that was
    // lost in the copy.
    ASSERT_NE(copiedNamed, nullptr);
    EXPECT_EQ(copied->partner, copiedNamed) << "the copy's own, not null and not the source's";
    ASSERT_NE(copied->partners, nullptr);
    EXPECT_EQ((*copied->partners)[0], copiedNamed);
    // Redirecting the references must touch the clone's fields alone; writing through to the
    // source would show here.
    EXPECT_EQ(holder->partner, named) << "the source keeps its own";
    Api::Object::DestroyImmediate(copy, false);
}

TEST(EngineObject, GenericResultsAreCastWithTheTypeArgumentsMessage)
{
    ScriptGameObject go("Caster");
    // The message names the object's actual class first and the requested one second, both with
    // their namespaces.
    EXPECT_EQ(Raised([&] { TavixEngine::CastToTypeArgument<Api::Transform>(go.Get()); }),
              "System.InvalidCastException: Unable to cast object of type 'TavixEngine.GameObject' to type "
              "'TavixEngine.Transform'.");
    // A null passes the cast for any reference type, so a search that finds nothing does not turn
    // into a cast error.
    EXPECT_EQ(TavixEngine::CastToTypeArgument<Api::Transform>(nullptr), nullptr);
    // Holds while no Marker is alive, so a test that leaves one behind may make this check fail.
    EXPECT_EQ(Api::Object::FindFirstObjectOfType<Marker>(), nullptr);
    System::ArrayOf<Api::GameObject*>* all = Api::Object::FindObjectsOfType<Api::GameObject>();
    ASSERT_NE(all, nullptr);
    // The array must carry the element type that was asked for and not a general object array, or
    // script code that casts it would fail.
    EXPECT_EQ(all->m_VortanClass, System::ArrayOf<Api::GameObject*>::StaticClass());
    // Other game objects may exist, so the test looks for its own among the results and does not
    // fix the length.
    bool found = false;
    for (Api::GameObject* each : *all)
        found = found || each == go.Get();
    EXPECT_TRUE(found);
}

TEST(GameObjectApi, ActivityLayersAndSearchByNameOrPath)
{
    ScriptGameObject root("Root");
    ScriptGameObject child("Child");
    child->get_transform()->SetParent(root->get_transform(), false);
    // The layer is read back through the same wrapper, which shows that the number reached the
    // engine object.
    root->set_layer(5);
    EXPECT_EQ(root->get_layer(), 5);
    // A path starts at a root and follows child names, while a name without slashes, used further
    // down, is found at any depth.
    EXPECT_EQ(Api::GameObject::Find(Text("/Root/Child")), child.Get());
    EXPECT_EQ(Api::GameObject::Find(Text("/Child")), nullptr) << "a leading slash matches roots only";
    EXPECT_EQ(Api::GameObject::Find(Text("Child")), child.Get());
    // Switching off the parent changes the child's state in the hierarchy but not its own flag,
    // which is why the two properties are checked apart.
    root->SetActive(false);
    EXPECT_FALSE(child->get_activeInHierarchy());
    EXPECT_TRUE(child->get_activeSelf());
    EXPECT_EQ(Api::GameObject::Find(Text("Child")), nullptr) << "inactive objects are not found";
    // The property form does the same work as SetActive, and the child follows its parent back
    // because its own flag was never cleared.
    root->set_active(true);
    EXPECT_TRUE(child->get_activeInHierarchy());
    // A number for which the engine builds no primitive gives null and raises nothing.
    EXPECT_EQ(Api::GameObject::CreatePrimitive(static_cast<TavixEngine::PrimitiveType>(6)), nullptr);
    EXPECT_EQ(root->GetSelf(), root.Get());
}

TEST(GameObjectApi, AnArrayOfComponentTypesIsRequiredAfterTheObjectExists)
{
    // The constructor raises part way through, so no pointer comes back and the object can only be
    // reached by its name.
    const std::string raised = Raised([] { VortanNew<Api::GameObject>(Text("Half"), nullptr); });
    EXPECT_EQ(raised.rfind("System.NullReferenceException", 0), 0u);
    Api::GameObject* half = Api::GameObject::Find(Text("Half"));
    ASSERT_NE(half, nullptr) << "the game object was made before the array was read";
    // The failed construction does not undo the game object, so it has to be destroyed here or
    // later searches would see it.
    Api::Object::DestroyImmediate(half, false);

    auto* types = System::ArrayOf<System::Type*>::New(1);
    (*types)[0] = TavixEngine::TypeArgument<Marker>();
    Api::GameObject* made = VortanNew<Api::GameObject>(Text("Whole"), types);
    EXPECT_NE(made->GetComponentOfType<Marker>(), nullptr);
    Api::Object::DestroyImmediate(made, false);
}

TEST(GameObjectApi, TagsAreLoggedWhenSetAndRaisedWhenSearched)
{
    // The tests that set user tags need "Enemy" to be defined; they keep this scope alive while
    // they use it.
    TagManagerScope tags;
    ScriptGameObject go("Tagged");
    go->set_tag(Text("Enemy"));
    EXPECT_EQ(go->get_tag()->ToUtf8(), "Enemy");
    EXPECT_TRUE(go->get_transform()->CompareTag(Text("Enemy")));
    {
        // A capture of its own around the two failing assignments, so that the counts concern them
        // alone.
        LogCapture log;
        go->set_tag(Text("Nope"));
        go->set_tag(nullptr);
        EXPECT_EQ(log.CountContaining("Tag: Nope is not defined.", kLogTypeError), 1u);
        EXPECT_EQ(log.CountContaining("Tag: tag name is null.", kLogTypeError), 1u);
    }
    EXPECT_EQ(go->get_tag()->ToUtf8(), "Enemy") << "the old tag stays";
    EXPECT_EQ(Api::GameObject::FindWithTag(Text("Enemy")), go.Get());
    System::ArrayOf<Api::GameObject*>* all = Api::GameObject::FindGameObjectsWithTag(Text("Enemy"));
    // Asserted to be exactly 1: the failed assignments above must not have removed the tag or put
    // it on anything else.
    ASSERT_EQ(all->Length(), 1);
    EXPECT_EQ(all->m_VortanClass, System::ArrayOf<Api::GameObject*>::StaticClass());
    // Searching with an unknown tag raises where setting one logged. Unknown and null names give
    // different exception types, so scripts can tell them apart.
    EXPECT_EQ(Raised([] { Api::GameObject::FindGameObjectWithTag(Text("Nope")); }),
              "TavixEngine.TavixException: Tag: Nope is not defined.");
    EXPECT_EQ(Raised([] { Api::GameObject::FindGameObjectWithTag(nullptr); }),
              "System.NullReferenceException: Tag: tag name is null.");
    EXPECT_EQ(Raised([&] { go->get_transform()->CompareTag(Text("Nope")); }),
              "TavixEngine.TavixException: Tag: Nope is not defined.");
}

TEST(GameObjectApi, TagNamesFollowTheTagManagersChanges)
{
    TagManagerScope tags;
    ScriptGameObject go("Tagged");
    // One transform wrapper is used throughout, so a changed answer comes from the tag manager and
    // not from a new object.
    Api::Transform* transform = go->get_transform();
    go->set_tag(Text("Enemy"));
    ASSERT_TRUE(transform->CompareTag(Text("Enemy")));
    TagManager& manager = GetTagManager();
    manager.SetDefaults();
    // After the defaults are restored the name gets the number kFirstUserTagID + 1. The object
    // stores a number and not a name, so it still carries the one "Enemy" had before.
    manager.RegisterTag(TagManager::kFirstUserTagID + 1, LabeledString("Enemy", MemoryLabel::BaseObject));
    EXPECT_FALSE(transform->CompareTag(Text("Enemy"))) << "the object keeps the old number; the name has a new one";
    // Setting the tag again looks the name up afresh and writes the new number into the object,
    // after which both sides agree.
    go->set_tag(Text("Enemy"));
    EXPECT_TRUE(transform->CompareTag(Text("Enemy")));
    // Now the name has no number at all, so the comparison raises; it does not simply answer
    // false.
    manager.SetDefaults();
    EXPECT_EQ(Raised([&] { transform->CompareTag(Text("Enemy")); }),
              "TavixEngine.TavixException: Tag: Enemy is not defined.");
    {
        LogCapture log;
        go->set_tag(Text("Enemy"));
        EXPECT_EQ(log.CountContaining("Tag: Enemy is not defined.", kLogTypeError), 1u);
    }
    // Registers the name again, so that the test ends with "Enemy" defined, as it was at the
    // start.
    manager.RegisterTag(TagManager::kFirstUserTagID, LabeledString("Enemy", MemoryLabel::BaseObject));
}

// One string object asked with again and again (a script keeping its tag name in a field) follows the
// tag manager's changes as fresh strings do, before and after a collection.
TEST(GameObjectApi, AKeptTagNameFollowsTheTagManagersChanges)
{
    TagManagerScope tags;
    ScriptGameObject go("Tagged");
    Api::Transform* transform = go->get_transform();
    // These two string objects are reused for the whole test; creating fresh ones would no longer
    // check answers remembered for a string object.
    System::String* enemy = Text("Enemy");
    System::String* player = Text("Player");
    go->set_tag(enemy);
    EXPECT_TRUE(transform->CompareTag(enemy));
    // A different name is asked for between two questions about the first, so an answer remembered
    // from the previous call would show up as a wrong result.
    EXPECT_FALSE(transform->CompareTag(player));
    EXPECT_TRUE(transform->CompareTag(enemy)) << "asked with again";
    TagManager& manager = GetTagManager();
    manager.SetDefaults();
    manager.RegisterTag(TagManager::kFirstUserTagID + 1, LabeledString("Enemy", MemoryLabel::BaseObject));
    EXPECT_FALSE(transform->CompareTag(enemy)) << "the name has a new number";
    go->set_tag(enemy);
    // The collection falls between setting the tag and comparing it, so anything remembered about
    // the kept string must still be right afterwards.
    VortanApiGCCollect();
    EXPECT_TRUE(transform->CompareTag(enemy));
    manager.SetDefaults();
    EXPECT_EQ(Raised([&] { transform->CompareTag(enemy); }), "TavixEngine.TavixException: Tag: Enemy is not defined.");
    // The object was last given kFirstUserTagID + 1 and the name is now back at kFirstUserTagID,
    // so they differ until the tag is set again.
    manager.RegisterTag(TagManager::kFirstUserTagID, LabeledString("Enemy", MemoryLabel::BaseObject));
    EXPECT_FALSE(transform->CompareTag(enemy)) << "the object keeps the number the name had";
    go->set_tag(enemy);
    EXPECT_TRUE(transform->CompareTag(enemy));
}

// Pooled names (script literals) are answered by their address: the answers must follow the tag
// manager as the text's do, and agree with a fresh string of the same text whichever came first.
TEST(GameObjectApi, PooledTagNamesAnswerAsTheirTextDoes)
{
    TagManagerScope tags;
    ScriptGameObject go("Tagged");
    Api::Transform* transform = go->get_transform();
    TagManager& manager = GetTagManager();
    // A pooled string with a name that no tag has yet, so its very first lookup fails.
    System::String* pickup = VortanStringLiteral("PooledPickup");
    EXPECT_EQ(Raised([&] { transform->CompareTag(pickup); }), "TavixEngine.TavixException: Tag: PooledPickup is not defined.");
    {
        LogCapture log;
        go->set_tag(pickup);
        EXPECT_EQ(log.CountContaining("Tag: PooledPickup is not defined.", kLogTypeError), 1u);
    }
    // The earlier failures must not be remembered as final: once the tag exists, the same literal
    // has to be found.
    manager.RegisterTag(TagManager::kFirstUserTagID + 5, LabeledString("PooledPickup", MemoryLabel::BaseObject));
    EXPECT_FALSE(transform->CompareTag(pickup)) << "a tag registered after the first lookup";
    go->set_tag(pickup);
    EXPECT_TRUE(transform->CompareTag(pickup));
    EXPECT_TRUE(transform->CompareTag(Text("PooledPickup"))) << "a fresh string of the same text";
    // A defined tag that the object does not carry gives false for the literal and for the fresh
    // text alike, and neither raises.
    EXPECT_FALSE(transform->CompareTag(VortanStringLiteral("Player")));
    EXPECT_FALSE(transform->CompareTag(Text("Player")));

    // The text asked for first, then a literal of it made and asked for, then the text again.
    go->set_tag(Text("Enemy"));
    EXPECT_TRUE(transform->CompareTag(Text("Enemy")));
    System::String* enemy = VortanStringLiteral("Enemy");
    // Asked twice on purpose: the first call may look the name up, and the second may use what was
    // kept for the literal's address; both have to agree.
    EXPECT_TRUE(transform->CompareTag(enemy));
    EXPECT_TRUE(transform->CompareTag(enemy));
    // The object has moved on to "Enemy", so the other literal must answer false even though it
    // matched before.
    EXPECT_FALSE(transform->CompareTag(pickup));
    EXPECT_TRUE(transform->CompareTag(Text("Enemy")));

    manager.SetDefaults();
    EXPECT_EQ(Raised([&] { transform->CompareTag(enemy); }), "TavixEngine.TavixException: Tag: Enemy is not defined.");
    // The literal's earlier number is out of date now. The object still holds the old one, so a
    // kept answer that was not refreshed would wrongly compare as true.
    manager.RegisterTag(TagManager::kFirstUserTagID + 1, LabeledString("Enemy", MemoryLabel::BaseObject));
    EXPECT_FALSE(transform->CompareTag(enemy)) << "the object keeps the number the name had";
    go->set_tag(enemy);
    EXPECT_TRUE(transform->CompareTag(enemy));
    // The defaults come first to drop the entry at kFirstUserTagID + 1; then the name is
    // registered at the first user number again.
    manager.SetDefaults();
    manager.RegisterTag(TagManager::kFirstUserTagID, LabeledString("Enemy", MemoryLabel::BaseObject));
}

// A pooled name's kept id belongs to the manager it came from: another manager put in the slot, where
// the name has another id or none, answers for itself.
TEST(GameObjectApi, PooledTagNamesFollowTheManagerInTheSlot)
{
    TagManagerScope tags;
    ScriptGameObject go("Tagged");
    Api::Transform* transform = go->get_transform();
    System::String* enemy = VortanStringLiteral("Enemy");
    go->set_tag(enemy);
    ASSERT_TRUE(transform->CompareTag(enemy));

    // Taking the manager out of the slot does not destroy it; this pointer is what allows it to be
    // put back.
    GameManager* kept = GetManagerBySlot(kTagManagerSlot);
    TagManager* other = NewObject<TagManager>();
    SetManagerBySlot(kTagManagerSlot, other);
    // The new manager starts without the name, so the comparison raises although the literal had a
    // valid number a moment ago.
    EXPECT_EQ(Raised([&] { transform->CompareTag(enemy); }), "TavixEngine.TavixException: Tag: Enemy is not defined.");
    // A number different from the first manager's, so that mixing up the two managers gives a
    // wrong answer and not a lucky match.
    other->RegisterTag(TagManager::kFirstUserTagID + 3, LabeledString("Enemy", MemoryLabel::BaseObject));
    EXPECT_FALSE(transform->CompareTag(enemy)) << "the name has another id here";
    go->set_tag(enemy);
    EXPECT_TRUE(transform->CompareTag(enemy));
    // The first manager returns to the slot before the other one is destroyed, so the slot never
    // points at freed memory.
    SetManagerBySlot(kTagManagerSlot, kept);
    // The object still carries kFirstUserTagID + 3 from the other manager, which is not the number
    // the first one gives the name.
    EXPECT_FALSE(transform->CompareTag(enemy)) << "back to the first manager's id";
    go->set_tag(enemy);
    EXPECT_TRUE(transform->CompareTag(enemy));
    DestroyAndFreeObject(other);
}

// The receiver is checked before the name: a null or destroyed one raises the empty null reference
// whatever the tag, and a literal's kept id never stands in for it.
TEST(ComponentApi, CompareTagChecksItsReceiverFirst)
{
    TagManagerScope tags;
    System::String* player = VortanStringLiteral("Player");
    Api::GameObject* go = VortanNew<Api::GameObject>(Text("Gone"));
    go->set_tag(player);
    Api::Transform* transform = go->get_transform();
    // Makes sure the literal has been looked up successfully once, so there is a kept id that
    // could wrongly answer for a missing receiver.
    ASSERT_TRUE(transform->CompareTag(player));
    // A defined tag, a null and an undefined one would each end differently if the name were
    // checked first; the same empty null reference for all three proves the order.
    for (System::String* tag : {player, static_cast<System::String*>(nullptr), Text("Nope")})
    {
        // The binding is called directly with a null receiver, as there is no object to call the
        // member function on.
        EXPECT_EQ(Raised([&] { VortanCallInternal<Component_CompareTag>(static_cast<Api::Component*>(nullptr), tag); }),
                  "System.NullReferenceException: ");
    }
    // With a live receiver the null name has a message of its own. That makes the empty message
    // after the destruction below a sign that the receiver was tested first.
    EXPECT_EQ(Raised([&] { transform->CompareTag(nullptr); }), "System.NullReferenceException: Tag: tag name is null.");
    Api::Object::DestroyImmediate(go, false);
    for (System::String* tag : {player, static_cast<System::String*>(nullptr)})
        EXPECT_EQ(Raised([&] { transform->CompareTag(tag); }), "System.NullReferenceException: ");
}

TEST(ComponentApi, LinksAndSearchesThroughTheScriptClasses)
{
    ScriptGameObject root("Root");
    ScriptGameObject child("Child");
    child->get_transform()->SetParent(root->get_transform(), true);
    // The marker sits on the child alone, so finding it from the root proves that the search goes
    // down the hierarchy.
    Marker* marker = child->AddComponentOfType<Marker>();
    ASSERT_NE(marker, nullptr);
    Api::Transform* transform = root->get_transform();
    EXPECT_EQ(transform->get_gameObject(), root.Get());
    EXPECT_EQ(transform->get_transform(), transform);
    EXPECT_EQ(marker->get_gameObject(), child.Get());

    EXPECT_EQ(root->GetComponentOfType<Api::Transform>(), transform);
    EXPECT_EQ(transform->GetComponentOfType<Marker>(), nullptr) << "a type the object lacks";
    EXPECT_EQ(marker->GetComponentOfType<Marker>(), marker);
    EXPECT_EQ(root->GetComponentInChildren<Marker>(), marker);
    // The upward search starts at the component's own game object, so it gives the child's
    // transform and not the root's.
    EXPECT_EQ(marker->GetComponentInParent<Api::Transform>(), child->get_transform());

    System::ArrayOf<Api::Component*>* plain = child->GetComponents(TavixEngine::TypeArgument<Api::Component>());
    EXPECT_EQ(plain->m_VortanClass, System::ArrayOf<Api::Component*>::StaticClass());
    // The transform and the marker: asking for the base class Component matches both.
    EXPECT_EQ(plain->Length(), 2);
    System::ArrayOf<Marker*>* typed = child->GetComponentsOfType<Marker>();
    EXPECT_EQ(typed->m_VortanClass, System::ArrayOf<Marker*>::StaticClass());
    ASSERT_EQ(typed->Length(), 1);
    EXPECT_EQ((*typed)[0], marker);
    EXPECT_EQ(transform->GetComponentsInChildren<Marker>()->Length(), 1);
    // This form fills a list supplied by the caller and returns no array.
    auto* list = System::Collections::Generic::List<Marker*>::New();
    root->GetComponentsInChildren<Marker>(false, list);
    EXPECT_EQ(list->get_Count(), 1);

    // The parameterless form does not see inactive children.
    child->SetActive(false);
    EXPECT_EQ(root->GetComponentInChildren<Marker>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Marker>(true), marker);
    // Enabled is the component's own flag, while isActiveAndEnabled also needs the game object to
    // be active; the lines below switch each off in turn.
    EXPECT_TRUE(marker->get_enabled());
    EXPECT_FALSE(marker->get_isActiveAndEnabled()) << "enabled, but its game object is inactive";
    child->SetActive(true);
    EXPECT_TRUE(marker->get_isActiveAndEnabled());
    marker->set_enabled(false);
    EXPECT_FALSE(marker->get_isActiveAndEnabled());
}

TEST(ComponentApi, TheFastPathRaisesForDestroyedOwnersAndRefusesANullSlot)
{
    Api::GameObject* go = VortanNew<Api::GameObject>(Text("Gone"));
    Api::Transform* transform = go->get_transform();
    TavixEngine::FastPathResult slot;
    // Filled with a value first, so that the later check can tell a written null from a slot that
    // was never touched.
    slot.component = transform;
    // The game object is still alive here, so the error can only come from the missing slot.
    EXPECT_EQ(Raised([&] { VortanCallInternal<GameObject_GetComponentFastPath>(go, TavixEngine::TypeArgument<Api::Transform>(), nullptr); }),
              "System.ArgumentException: The component lookup needs a result slot.");
    Api::Object::DestroyImmediate(go, false);
    EXPECT_EQ(Raised([&] { go->GetComponentFastPath(TavixEngine::TypeArgument<Api::Transform>(), slot.MarkerAddress()); }),
              "System.NullReferenceException: ");
    EXPECT_EQ(slot.component, nullptr) << "null is written before the call raises";
    // The generic lookup must pass the same exception on and not turn a destroyed owner into an
    // ordinary "not found" null.
    EXPECT_EQ(Raised([&] { go->GetComponentOfType<Api::Transform>(); }), "System.NullReferenceException: ");
    EXPECT_EQ(Raised([&] { transform->GetComponentOfType<Api::Transform>(); }), "System.NullReferenceException: ");
    EXPECT_EQ(Raised([&] { transform->get_transform(); }), "System.NullReferenceException: ");
}

TEST(ComponentApi, TheFastPathAllocatesNothing)
{
    ScriptGameObject go("Fast");
    // The wrappers are made before the first reading, so their allocation is not charged to the
    // loop.
    Marker* marker = go->AddComponentOfType<Marker>();
    Api::Transform* transform = go->get_transform();
    Marker* found = nullptr;
    // Two readings of the counter are subtracted, so what was allocated earlier does not matter.
    const size_t before = VortanApiGCGetTotalAllocatedBytes();
    for (int i = 0; i < 10000; ++i)
        found = transform->GetComponentOfType<Marker>();
    const size_t fastBytes = VortanApiGCGetTotalAllocatedBytes() - before;
    EXPECT_EQ(found, marker);
    // The array form of the same search allocates on every call: the measure sees allocations.
    const size_t arrayBefore = VortanApiGCGetTotalAllocatedBytes();
    for (int i = 0; i < 10000; ++i)
        go->GetComponentsOfType<Marker>();
    const size_t arrayBytes = VortanApiGCGetTotalAllocatedBytes() - arrayBefore;
    // Under 4096 bytes for 10000 calls is less than half a byte per call, so not even the smallest
    // allocation on each call would fit; the margin is for unrelated allocations.
    EXPECT_LT(fastBytes, 4096u);
    // The contrast needs more than 32 bytes per call, 320000 in total, which shows that the
    // counter would have noticed allocations in the fast loop.
    EXPECT_GT(arrayBytes, 10000u * 32u);
}

TEST(ComponentApi, MessagesReachTheScriptsOfTheHierarchy)
{
    ScriptGameObject root("Root");
    ScriptGameObject child("Child");
    child->get_transform()->SetParent(root->get_transform(), true);
    root->AddComponentOfType<Marker>();
    Marker* below = child->AddComponentOfType<Marker>();
    // The counter is static and then adds up across the three sends, so the numbers below are
    // running totals.
    Marker::s_Pings = 0;
    root->get_transform()->SendMessage(Text("Ping"));
    // SendMessage stays on the root's own game object and leaves the child out: 0 + 1 = 1.
    EXPECT_EQ(Marker::s_Pings, 1);
    root->BroadcastMessageSimple(Text("Ping"));
    // The broadcast reaches the root and the child below it: 1 + 2 = 3.
    EXPECT_EQ(Marker::s_Pings, 3);
    below->SendMessageUpwards(Text("Ping"), TavixEngine::SendMessageOptions::DontRequireReceiver);
    // Sent from the child, the message reaches the child and then its parent: 3 + 2 = 5.
    EXPECT_EQ(Marker::s_Pings, 5);
}

TEST(ResourcesApi, AMissingPathAndANullTypeAnswerAsTheEngineSays)
{
    // A path with no asset gives null, whereas a null type raises before that same path can give
    // its answer.
    EXPECT_EQ(TavixEngine::Resources::Load(Text("nothing/here"), TavixEngine::TypeArgument<Api::GameObject>()), nullptr);
    EXPECT_EQ(Raised([] { TavixEngine::Resources::Load(Text("nothing/here"), nullptr); }).rfind("System.NullReferenceException", 0),
              0u);
}

// A loaded procedural material hands back generated outputs: the load returns only once the
// procedural system is idle (a new system is busy until its first step).
TEST(ResourcesApi, ALoadWaitsForPendingProceduralGeneration)
{
    StartSubstanceSystem(0);
    // Without a busy system at the start, the idle check after the load would prove nothing.
    ASSERT_TRUE(GetSubstanceSystem()->IsBusy());
    // The path does not exist, so the wait takes place even when the load has nothing to return.
    EXPECT_EQ(TavixEngine::Resources::Load(Text("nothing/here"), TavixEngine::TypeArgument<Api::GameObject>()), nullptr);
    EXPECT_FALSE(GetSubstanceSystem()->IsBusy());
    // The system is global, so it is stopped here and does not stay behind for later tests.
    StopSubstanceSystem();
}
