/*
 * Holds a hand-written copy of the player's class tree and checks the engine's type registry
 * against it: identity and base of the classes, creation through factories, numbering, derivation
 * and range collection. Most expected numbers are computed from that table, joined with the
 * classes the registry reports beyond it, so extra test classes shift expected and real numbers
 * alike. The tests read the shared registry and register nothing themselves, so registration and
 * numbering must be done before they start. A change to the engine's classes has to be made in the
 * table too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Objects/MessageArgumentTypes.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Tests/Runtime/Objects/ObjectTestClasses.h"

namespace
{
// One row of the tree. Rows refer to their base by name, so their order carries no meaning:
// AnimationClip stands before its base Motion.
struct ExpectedClass
{
    const char* name;
    // Unrelated to the position in the numbering: Animation has ClassID 111 but runtime index 4.
    int classID;
    // Null marks the root, which among these rows is Object alone.
    const char* base;
    const char* classNamespace;
    bool isAbstract;
};

// Every engine class of the player, as the class tree gives it.
const ExpectedClass kEngineClasses[] = {
    {"Object", 0, nullptr, "", true},
    {"EditorExtension", 18, "Object", "", true},
    {"GameObject", 1, "EditorExtension", "", false},
    {"Component", 2, "EditorExtension", "Tavix", false},
    {"GameManager", 9, "Object", "", true},
    {"GlobalGameManager", 6, "GameManager", "", true},
    {"LevelGameManager", 3, "GameManager", "", true},
    {"NamedObject", 130, "EditorExtension", "", true},
    {"Behaviour", 8, "Component", "", true},
    {"Transform", 4, "Component", "", false},
    {"RectTransform", 224, "Transform", "UI", false},
    {"TagManager", 78, "GlobalGameManager", "", false},
    {"DelayedCallManager", 98, "GlobalGameManager", "", false},
    {"PreloadData", 150, "NamedObject", "", false},
    {"TimeManager", 5, "GlobalGameManager", "", false},
    {"InputManager", 13, "GlobalGameManager", "", false},
    {"PlayerSettings", 129, "GlobalGameManager", "", false},
    {"BuildSettings", 141, "GlobalGameManager", "", false},
    {"ResourceManager", 147, "GlobalGameManager", "", false},
    {"RuntimeInitializeOnLoadManager", 300, "GlobalGameManager", "", false},
    {"VortanBehaviour", 114, "Behaviour", "", false},
    {"TextAsset", 49, "NamedObject", "", false},
    {"VortanScript", 115, "TextAsset", "", false},
    {"VortanManager", 116, "GlobalGameManager", "", false},
    {"Shader", 48, "NamedObject", "", false},
    {"Material", 21, "NamedObject", "", false},
    {"ScriptMapper", 94, "GlobalGameManager", "", false},
    {"Texture", 27, "NamedObject", "", true},
    {"Texture2D", 28, "Texture", "", false},
    {"Texture3D", 117, "Texture", "", false},
    {"RenderTexture", 84, "Texture", "", false},
    {"Cubemap", 89, "Texture2D", "", false},
    {"Texture2DArray", 187, "Texture", "", false},
    {"Sprite", 213, "NamedObject", "", false},
    {"Mesh", 43, "NamedObject", "", false},
    {"MeshFilter", 33, "Component", "", false},
    {"Renderer", 25, "Component", "", true},
    {"MeshRenderer", 23, "Renderer", "", false},
    {"SkinnedMeshRenderer", 137, "Renderer", "", false},
    {"TrailRenderer", 96, "Renderer", "", false},
    {"LineRenderer", 120, "Renderer", "", false},
    {"SpriteRenderer", 212, "Renderer", "", false},
    {"QualitySettings", 47, "GlobalGameManager", "", false},
    {"LightmapSettings", 157, "LevelGameManager", "", false},
    {"Camera", 20, "Behaviour", "", false},
    {"Light", 108, "Behaviour", "", false},
    {"GraphicsSettings", 30, "GlobalGameManager", "", false},
    {"FlareLayer", 124, "Behaviour", "", false},
    {"GUIElement", 133, "Behaviour", "", true},
    {"GUITexture", 131, "GUIElement", "", false},
    {"GUILayer", 92, "Behaviour", "", false},
    {"GUIText", 132, "GUIElement", "TextRenderingPrivate", false},
    {"Font", 128, "NamedObject", "TextRendering", false},
    {"TextMesh", 102, "Component", "TextRenderingPrivate", false},
    {"Canvas", 223, "Behaviour", "UI", false},
    {"CanvasGroup", 225, "Behaviour", "UI", false},
    {"CanvasRenderer", 222, "Component", "UI", false},
    {"Animation", 111, "Behaviour", "", false},
    {"DirectorPlayer", 320, "Behaviour", "", true},
    {"AnimationClip", 74, "Motion", "", false},
    {"Animator", 95, "DirectorPlayer", "", false},
    {"RuntimeAnimatorController", 93, "NamedObject", "", true},
    {"Motion", 207, "NamedObject", "", true},
    {"AnimatorController", 91, "RuntimeAnimatorController", "", false},
    {"Avatar", 90, "NamedObject", "", false},
    {"AudioClip", 83, "SampleClip", "", false},
    {"SampleClip", 271, "NamedObject", "", false},
    {"AudioListener", 81, "AudioBehaviour", "", false},
    {"AudioBehaviour", 180, "Behaviour", "", true},
    {"AudioSource", 82, "AudioBehaviour", "", false},
    {"AudioManager", 11, "GlobalGameManager", "", false},
    {"RenderSettings", 104, "LevelGameManager", "", false},
    {"LightProbes", 258, "NamedObject", "", false},
    {"Rigidbody", 54, "Component", "", false},
    {"Collider", 56, "Component", "", true},
    {"BoxCollider", 65, "Collider", "", false},
    {"CapsuleCollider", 136, "Collider", "", false},
    {"MeshCollider", 64, "Collider", "", false},
    {"SphereCollider", 135, "Collider", "", false},
    {"PhysicsManager", 55, "GlobalGameManager", "", false},
    {"Cloth", 183, "Behaviour", "Tavix", false},
    {"Collider2D", 53, "Behaviour", "", true},
    {"PhysicsBody2D", 50, "Behaviour", "", false},
    {"Physics2DSettings", 19, "GlobalGameManager", "", false},
    {"ParticleSystem", 198, "Component", "", false},
    {"ParticleSystemRenderer", 199, "Renderer", "", false},
    {"CloudWebServicesManager", 301, "GlobalGameManager", "", false},
    {"TavixAnalyticsManager", 303, "GlobalGameManager", "", false},
    {"TavixConnectSettings", 310, "GlobalGameManager", "", false},
    {"NetworkView", 148, "Behaviour", "", false},
    {"NetworkManager", 149, "GlobalGameManager", "", false},
    {"MasterServerInterface", 155, "GlobalGameManager", "", false},
};
// Taken from the array so that the descendant count expected of Object follows the table.
constexpr int kEngineClassCount = static_cast<int>(sizeof(kEngineClasses) / sizeof(kEngineClasses[0]));

// Passing true instead would also match names written in another case. Some callers dereference
// the result at once, so the names they pass must be registered.
const TypeRecord* Record(const char* name)
{
    return GetTypeRegistry().TypeRecordForName(name, false);
}

// Compares text, not addresses, because the registry's names and the table's are separate
// pointers.
bool IsEngineClass(const char* name)
{
    for (const ExpectedClass& type : kEngineClasses)
    {
        if (std::strcmp(type.name, name) == 0)
            return true;
    }
    return false;
}

// Classes the test run registers besides the engine's (ObjectTestClasses and any other suite's),
// as (name, base name), read from the registry.
std::vector<std::pair<std::string, std::string>> TestOnlyClasses()
{
    std::vector<std::pair<std::string, std::string>> classes;
    const TypeRegistry& registry = GetTypeRegistry();
    // Goes by runtime index, so a class that is registered but not yet numbered is not seen here.
    for (int index = 0; index < registry.GetNumberedTypeCount(); ++index)
    {
        const TypeRecord* type = registry.TypeRecordForRuntimeIndex(static_cast<uint32_t>(index));
        // Pseudo types have no base and stand outside Object's tree, so they are left out. The
        // null check comes first and also keeps the next line from following a null base.
        if (type->base != nullptr && !IsEngineClass(type->className))
            classes.emplace_back(type->className, type->base->className);
    }
    return classes;
}

// The numbering rule, computed from the expected tree: pre-order from Object, siblings in byte order
// of their names; a class's count is its subtree's size.
struct ExpectedNumbering
{
    // Position in the walk, starting with 0 for Object. Names are the keys, so they must be unique
    // within the tree.
    std::map<std::string, int> index;
    // Includes the class itself, so a leaf has 1.
    std::map<std::string, int> count;
};

// Recursive walk whose counter is shared by reference and runs on across siblings, which leaves a
// class and its descendants in one unbroken block. With the table's classes alone and Texture at
// index t, RenderTexture gets t+1, Texture2D t+2, its child Cubemap t+3, Texture2DArray t+4 and
// Texture3D t+5; Texture then has a count of 6 and Texture2D a count of 2.
int NumberExpected(const std::map<std::string, std::vector<std::string>>& children, const std::string& name,
                   int& counter, ExpectedNumbering& numbering)
{
    // Numbered before the children are visited, so a base has a lower index than its descendants.
    numbering.index[name] = counter++;
    int count = 1;
    // Leaves have no entry and the map is const, so operator[] is no option here.
    const auto found = children.find(name);
    if (found != children.end())
    {
        for (const std::string& child : found->second)
            count += NumberExpected(children, child, counter, numbering);
    }
    // Can be stored only now, when the children have returned the sizes of their own subtrees.
    numbering.count[name] = count;
    return count;
}

// Turns the base names into lists of children, sorts those lists and numbers from Object
// downwards. A class whose chain of bases does not lead to Object gets no expected number.
ExpectedNumbering ExpectedNumberingOfTree()
{
    std::map<std::string, std::vector<std::string>> children;
    for (const ExpectedClass& type : kEngineClasses)
    {
        // Object is the start of the walk and nobody's child; its null base must not reach the
        // std::string key.
        if (type.base != nullptr)
            children[type.base].push_back(type.name);
    }
    // These may hang below an engine class or below one another, since the base is just a name to
    // look up.
    for (const auto& [name, base] : TestOnlyClasses())
        children[base].push_back(name);
    for (auto& entry : children)
    {
        // Sorted once both sources are in, otherwise test classes would come last among their
        // siblings. Byte order puts upper case before lower case and a prefix before the longer
        // name, so Texture2D precedes Texture2DArray.
        std::sort(entry.second.begin(), entry.second.end(),
                  [](const std::string& a, const std::string& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
    }
    ExpectedNumbering numbering;
    int counter = 0;
    NumberExpected(children, "Object", counter, numbering);
    return numbering;
}
} // namespace

// Looks the rows up by ClassID and then by name and expects the same record both ways, so the
// registry's two lookups cannot drift apart unnoticed.
TEST(TypeNumbering, EveryEngineClassIsRegisteredWithItsIdBaseNamespaceAndAbstractFlag)
{
    // Catches a row added or dropped by accident; the number changes together with the table.
    ASSERT_EQ(kEngineClassCount, 92);
    for (const ExpectedClass& expected : kEngineClasses)
    {
        SCOPED_TRACE(expected.name);
        const TypeRecord* type = Object::TypeRecordForClassID(expected.classID);
        // Ends the whole test, not just this row, because the lines below dereference the record.
        ASSERT_NE(type, nullptr);
        EXPECT_STREQ(type->className, expected.name);
        EXPECT_EQ(Record(expected.name), type);
        EXPECT_STREQ(type->classNamespace, expected.classNamespace);
        EXPECT_EQ(type->isAbstract != 0, expected.isAbstract);
        if (expected.base == nullptr)
            EXPECT_EQ(type->base, nullptr);
        else
            EXPECT_EQ(type->base, Record(expected.base));
        // Expected of abstract classes as well. In these tests a null factory goes with the pseudo
        // types, not with being abstract.
        EXPECT_NE(type->factory, nullptr);
        EXPECT_GE(type->size, static_cast<int>(sizeof(Object)));
    }
}

// Abstract classes have a factory in their record too, so it is the creation call that must return
// null for them. A concrete object must lead back to the very record it was made from.
TEST(TypeNumbering, FactoriesCreateEveryConcreteClassAndNoAbstractOne)
{
    for (const ExpectedClass& expected : kEngineClasses)
    {
        SCOPED_TRACE(expected.name);
        const TypeRecord* type = Object::TypeRecordForClassID(expected.classID);
        Object* object = Object::CreateFromTypeRecord(type, 0, MemoryLabel::BaseObject, kCreateObjectDefault);
        if (expected.isAbstract)
        {
            EXPECT_EQ(object, nullptr);
            // Nothing was created, so there is nothing to check or destroy.
            continue;
        }
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetType(), type);
        EXPECT_EQ(object->GetRuntimeTypeIndex(), static_cast<uint32_t>(type->runtimeTypeIndex));
        EXPECT_STREQ(Object::GetTypeName(object), expected.name);
        // Reached even when a check above has failed, since EXPECT does not leave the test.
        DestroyAndFreeObject(object);
    }
}

// Compares the registry with the computed walk, test classes included, and then pins a few places
// as literals.
TEST(TypeNumbering, FollowsDepthFirstOrderWithSiblingsByName)
{
    const ExpectedNumbering expected = ExpectedNumberingOfTree();
    for (const auto& [name, index] : expected.index)
    {
        SCOPED_TRACE(name);
        const TypeRecord* type = Record(name.c_str());
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->runtimeTypeIndex, index);
        EXPECT_EQ(type->descendantCount, expected.count.at(name));
        // The way back: the index must lead to the record it was read from.
        EXPECT_EQ(GetTypeRegistry().TypeRecordForRuntimeIndex(static_cast<uint32_t>(index)), type);
    }

    // These literals do not come from the helpers above, so a mistake shared by registry and
    // expectation would still show. They follow the first branch at each level: EditorExtension
    // sorts before GameManager, Component before GameObject, Behaviour before CanvasRenderer,
    // Animation before AudioBehaviour. A test class that sorted ahead of one of them would move
    // the numbers.
    EXPECT_EQ(Record("Object")->runtimeTypeIndex, 0);
    EXPECT_EQ(Record("Object")->descendantCount, kEngineClassCount + static_cast<int>(TestOnlyClasses().size()));
    // A lower bound, because other suites in the same run may register classes too.
    EXPECT_GE(TestOnlyClasses().size(), static_cast<size_t>(kTestClassCount));
    EXPECT_EQ(Record("EditorExtension")->runtimeTypeIndex, 1);
    EXPECT_EQ(Record("Component")->runtimeTypeIndex, 2);
    EXPECT_EQ(Record("Behaviour")->runtimeTypeIndex, 3);
    EXPECT_EQ(Record("Animation")->runtimeTypeIndex, 4);
}

TEST(TypeNumbering, PseudoTypesAreRootsAfterTheObjectTree)
{
    // Object has index 0 and its count includes itself, so this is also the first index behind its
    // tree.
    const int objectCount = Record("Object")->descendantCount;
    EXPECT_EQ(GetTypeRegistry().GetNumberedTypeCount(), objectCount + kMessageArgumentTypeCount);
    const struct
    {
        int classID;
        const char* name;
    } pseudoTypes[] = {{100000, "int"},       {100001, "bool"},         {100002, "float"},
                       {100003, "VortanObject"}, {100004, "Collision"},   {100005, "Vector3f"},
                       {100006, "RootMotionData"}, {100007, "Collision2D"}, {100008, "AudioMixerLiveUpdateFloat"},
                       {100009, "AudioMixerLiveUpdateBool"}, {100010, "Polygon2D"}, {100011, "void"}};
    for (const auto& pseudo : pseudoTypes)
    {
        SCOPED_TRACE(pseudo.name);
        const TypeRecord* type = Object::TypeRecordForClassID(pseudo.classID);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type, MessageArgumentType(pseudo.classID));
        EXPECT_STREQ(type->className, pseudo.name);
        EXPECT_STREQ(type->classNamespace, "");
        EXPECT_EQ(type->base, nullptr);
        EXPECT_EQ(type->factory, nullptr);
        // Just the lower bound is fixed; the order among the pseudo types is left open.
        EXPECT_GE(type->runtimeTypeIndex, objectCount);
        EXPECT_EQ(type->descendantCount, 1);
        // Its index lies outside Object's block, which covers 0 to objectCount - 1. The next check
        // shows that a root still counts as derived from itself.
        EXPECT_FALSE(IsDerivedFrom(type, Record("Object")));
        EXPECT_TRUE(IsDerivedFrom(type, type));
        // The lookup by ClassID has to cover these high IDs too, although the largest one in the
        // engine table is 320.
        EXPECT_EQ(GetTypeRegistry().GetNumberingForClassID(pseudo.classID).runtimeTypeIndex, type->runtimeTypeIndex);
    }
}

// A class derives from a base when its index falls into the block that starts at the base and is
// as long as the base's count. In the Texture example, Texture2D covers t+2 and t+3: Cubemap is
// inside, Texture2DArray at t+4 is not.
TEST(TypeNumbering, DerivationIsOneRangeTest)
{
    // Holds reversed pairs, siblings and look-alike names, so swapped arguments, a missing upper
    // bound or a comparison by name would show.
    const struct
    {
        const char* type;
        const char* base;
        bool derived;
    } pairs[] = {
        {"Camera", "Behaviour", true},          {"Camera", "Component", true},
        {"GameObject", "Component", false},     {"Component", "GameObject", false},
        {"RectTransform", "Transform", true},   {"Transform", "RectTransform", false},
        {"Cubemap", "Texture", true},           {"Texture2DArray", "Texture2D", false},
        {"VortanScript", "NamedObject", true},  {"PlayerSettings", "GlobalGameManager", true},
        {"RenderSettings", "GlobalGameManager", false}, {"RenderSettings", "GameManager", true},
        {"Animator", "DirectorPlayer", true},   {"Animation", "DirectorPlayer", false},
        {"MeshFilter", "Renderer", false},      {"ParticleSystemRenderer", "Renderer", true},
        {"EditorExtension", "GameManager", false}, {"Object", "EditorExtension", false},
        {"SphereCollider", "Collider", true},   {"Collider2D", "Collider", false},
    };
    for (const auto& pair : pairs)
    {
        SCOPED_TRACE(std::string(pair.type) + " / " + pair.base);
        // The version taking records and the one taking ClassIDs must agree.
        EXPECT_EQ(IsDerivedFrom(Record(pair.type), Record(pair.base)), pair.derived);
        EXPECT_EQ(GetTypeRegistry().IsDerivedFromClassID(Record(pair.type)->classID, Record(pair.base)->classID),
                  pair.derived);
    }
    // The start of the block belongs to it, so a class derives from itself.
    for (const ExpectedClass& expected : kEngineClasses)
    {
        const TypeRecord* type = Record(expected.name);
        EXPECT_TRUE(IsDerivedFrom(type, type)) << expected.name;
        EXPECT_TRUE(IsDerivedFrom(type, Record("Object"))) << expected.name;
    }
}

// The registry keeps index and count reachable by ClassID as well as in the records, and both
// places must hold the same values.
TEST(TypeNumbering, DenseClassIDTableMirrorsTheRecords)
{
    const TypeRegistry& registry = GetTypeRegistry();
    for (const ExpectedClass& expected : kEngineClasses)
    {
        const TypeRegistry::NumberingEntry entry = registry.GetNumberingForClassID(expected.classID);
        EXPECT_EQ(entry.runtimeTypeIndex, Record(expected.name)->runtimeTypeIndex) << expected.name;
        EXPECT_EQ(entry.descendantCount, Record(expected.name)->descendantCount) << expected.name;
    }
    // Covers gaps between used IDs (7, 10), IDs above the largest in the engine table (364, 365),
    // a negative one, and 100012, one past the last pseudo type.
    for (int unused : {7, 10, 364, 365, -1, kExampleLampClassID, 100012})
    {
        EXPECT_EQ(registry.GetNumberingForClassID(unused).runtimeTypeIndex, kUndefinedRuntimeTypeIndex) << unused;
        // ClassID 0 is Object, whose block is the largest, so an undefined index must be rejected
        // even there.
        EXPECT_FALSE(registry.IsDerivedFromClassID(unused, 0)) << unused;
    }
}

// A subtree is one block of indices, so collecting it yields bases before descendants and siblings
// by name.
TEST(TypeNumbering, CollectsADerivedRangeInIndexOrder)
{
    dynamic_array<const TypeRecord*> types(MemoryLabel::Test);
    // With false the base itself is included: Collider and its four subclasses make 5. A test
    // class derived from Collider would change this number.
    GetTypeRegistry().CollectDerivedTypes(Record("Collider"), types, false);
    ASSERT_EQ(types.size(), 5u);
    EXPECT_EQ(types[0], Record("Collider"));

    dynamic_array<int32_t> ids(MemoryLabel::Test);
    // With true the base is left out. The IDs come in index order, not sorted by value, hence 136
    // before 64.
    GetTypeRegistry().CollectDerivedClassIDs(56, ids, true);
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids[0], 65);  // BoxCollider
    EXPECT_EQ(ids[1], 136); // CapsuleCollider
    EXPECT_EQ(ids[2], 64);  // MeshCollider
    EXPECT_EQ(ids[3], 135); // SphereCollider

    // Emptied first, so that leftovers from the call above cannot hide the result for an ID that
    // no class has.
    ids.clear();
    GetTypeRegistry().CollectDerivedClassIDs(7, ids, false);
    EXPECT_TRUE(ids.empty());
}
