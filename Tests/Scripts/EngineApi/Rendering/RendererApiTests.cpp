// The script renderers, Light, the particle emit entry and the two settings classes over engine
// components: shadow and probe modes read as booleans, material copies and list resizing, line
// points, light colour, the scene's fog.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanMetadata.h"
#include "Runtime/Cameras/Light.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/GI/RendererScene.h"
#include "Runtime/Foundation/Math/RotationConversions.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/LineParameters.h"
#include "Runtime/Renderers/LineRenderer.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/TrailRenderer.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Vortan/InternalCalls/ParticleBindings.h"
#include "Runtime/Vortan/InternalCalls/RendererBindings.h"
#include "Scripts/EngineApi/Collision.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"

using namespace EngineApiTests;
namespace Api = TavixEngine;

namespace
{
// A shadow mode besides the 0 and 1 that set_castShadows writes, used to show that reading tests
// for anything but off.
constexpr int kShadowsTwoSided = 2;

template <class Script, class Native>
Script* ScriptOf(Native* native)
{
    return static_cast<Script*>(GetScriptingObjectForNative(native));
}

// Components on game objects and materials, destroyed after the test.
class RendererApiTest : public testing::Test
{
protected:
    // Objects are held by instance ID and looked up again here. The game objects go before the
    // materials, so no renderer is left that refers to a destroyed material.
    void TearDown() override
    {
        for (int32_t id : m_GameObjects)
            DestroyObjectChecked(FindRegisteredObject(id), true);
        for (int32_t id : m_Materials)
            DestroyObjectChecked(FindRegisteredObject(id), true);
    }
    template <class T>
    T* Make(const char* component)
    {
        // The string names both the game object and its component, and T has to be the class that
        // this name creates, because the component is then looked up by T.
        GameObject* gameObject = CreateGameObject(component, {"Transform", component});
        m_GameObjects.push_back(gameObject->GetInstanceID());
        return gameObject->GetComponent<T>();
    }
    Material* NewMaterial(const char* name)
    {
        Material* material = NewObject<Material>();
        material->Reset();
        material->SetName(name);
        // Recorded for TearDown, so tests do not destroy the material themselves.
        m_Materials.push_back(material->GetInstanceID());
        return material;
    }

    std::vector<int32_t> m_GameObjects;
    std::vector<int32_t> m_Materials;
};
} // namespace

TEST_F(RendererApiTest, ShadowAndProbeModesReadAsBooleansAndWriteModesOneOrZero)
{
    MeshRenderer* native = Make<MeshRenderer>("MeshRenderer");
    Api::Renderer* renderer = ScriptOf<Api::Renderer>(native);
    native->SetCastShadows(kShadowsTwoSided);
    EXPECT_TRUE(renderer->get_castShadows());
    // Mode 2 read as true just above, but writing true stores 1. A script that reads the property
    // and writes it back therefore turns two-sided shadows into plain ones.
    renderer->set_castShadows(true);
    EXPECT_EQ(native->GetCastShadows(), 1);
    renderer->set_castShadows(false);
    EXPECT_EQ(native->GetCastShadows(), 0);
    EXPECT_FALSE(renderer->get_castShadows());

    // The same loss as with shadows: proxy volume reads as true, yet writing true selects blended
    // probes.
    native->SetLightProbeUsage(kLightProbeUsageProxyVolume);
    EXPECT_TRUE(renderer->get_useLightProbes());
    renderer->set_useLightProbes(false);
    EXPECT_EQ(native->GetLightProbeUsage(), kLightProbeUsageOff);
    renderer->set_useLightProbes(true);
    EXPECT_EQ(native->GetLightProbeUsage(), kLightProbeUsageBlendProbes);

    renderer->set_receiveShadows(false);
    EXPECT_FALSE(native->GetReceiveShadows());
    EXPECT_FALSE(renderer->get_receiveShadows());
    renderer->set_enabled(false);
    EXPECT_FALSE(native->GetEnabled());
    // A negative order has to keep its sign on the way to the script.
    native->SetSortingOrder(-3);
    EXPECT_EQ(renderer->get_sortingOrder(), -3);
    EXPECT_EQ(renderer->get_sortingLayerID(), native->GetSortingLayerID());
    // Called through the binding itself, since a member call on a null renderer would be undefined
    // in C++.
    EXPECT_EQ(Raised([] { VortanCallInternal<Renderer_get_castShadows>(nullptr); }), "System.NullReferenceException: ");
}

TEST_F(RendererApiTest, MaterialsAreSharedOrTheRenderersOwnCopies)
{
    MeshRenderer* native = Make<MeshRenderer>("MeshRenderer");
    Api::Renderer* renderer = ScriptOf<Api::Renderer>(native);
    // An empty array empties the renderer's list. Reading the shared material then gives null, not
    // an index error.
    renderer->set_sharedMaterials(System::ArrayOf<Api::Material*>::New(0));
    EXPECT_EQ(native->GetMaterialCount(), 0);
    EXPECT_EQ(renderer->get_sharedMaterial(), nullptr);
    EXPECT_EQ(renderer->get_sharedMaterials()->Length(), 0);

    // Setting the material grows an empty list to one entry.
    Material* shared = NewMaterial("Shared");
    renderer->set_material(ScriptOf<Api::Material>(shared));
    ASSERT_EQ(native->GetMaterialCount(), 1);
    // set_material stores the given material itself and makes no copy; the copying happens on
    // reading.
    EXPECT_EQ(renderer->get_sharedMaterial(), ScriptOf<Api::Material>(shared));

    // Reading the material substitutes the renderer's own copy; reading it again gives the same copy.
    Api::Material* own = renderer->get_material();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, ScriptOf<Api::Material>(shared));
    // The getter created this material, not NewMaterial, so its ID is added by hand to be
    // destroyed after the test.
    m_Materials.push_back(own->ReadInstanceId());
    EXPECT_EQ(renderer->get_material(), own);
    // The copy has taken the shared material's place in the renderer's list, so the shared getter
    // returns it from now on as well.
    EXPECT_EQ(renderer->get_sharedMaterial(), own);

    // Three shared entries, then two: the list follows the array, nulls included.
    Material* second = NewMaterial("Second");
    // Index 1 is not assigned, so that a null in the middle has to keep its place and not be
    // skipped or close the gap.
    System::ArrayOf<Api::Material*>* three = System::ArrayOf<Api::Material*>::New(3);
    (*three)[0] = ScriptOf<Api::Material>(shared);
    (*three)[2] = ScriptOf<Api::Material>(second);
    renderer->set_sharedMaterials(three);
    ASSERT_EQ(native->GetMaterialCount(), 3);
    EXPECT_EQ(static_cast<Material*>(native->GetMaterial(1)), nullptr);
    EXPECT_EQ(static_cast<Material*>(native->GetMaterial(2)), second);
    // Shorter and in another order than before. The old list began with the first material and a
    // null, so a call that merely cut off the last entry would be caught.
    System::ArrayOf<Api::Material*>* two = System::ArrayOf<Api::Material*>::New(2);
    (*two)[0] = ScriptOf<Api::Material>(second);
    (*two)[1] = ScriptOf<Api::Material>(shared);
    renderer->set_sharedMaterials(two);
    System::ArrayOf<Api::Material*>* read = renderer->get_sharedMaterials();
    ASSERT_EQ(read->Length(), 2);
    EXPECT_EQ((*read)[0], ScriptOf<Api::Material>(second));
    EXPECT_EQ((*read)[1], ScriptOf<Api::Material>(shared));

    // materials reads every entry as the renderer's own copy.
    System::ArrayOf<Api::Material*>* copies = renderer->get_materials();
    ASSERT_EQ(copies->Length(), 2);
    for (Api::Material* copy : *copies)
    {
        EXPECT_NE(copy, ScriptOf<Api::Material>(second));
        EXPECT_NE(copy, ScriptOf<Api::Material>(shared));
        // These copies were made by the getter too and need to be recorded for destruction.
        m_Materials.push_back(copy->ReadInstanceId());
    }
    EXPECT_EQ(Raised([&] { renderer->set_sharedMaterials(nullptr); }), "System.NullReferenceException: material array is null");
}

TEST_F(RendererApiTest, LineAndTrailRenderersStoreWhatScriptsSet)
{
    LineRenderer* line = Make<LineRenderer>("LineRenderer");
    Api::LineRenderer* script = ScriptOf<Api::LineRenderer>(line);
    script->SetVertexCount(5);
    EXPECT_EQ(line->GetVertexCount(), 5);
    // Both setters change the same count; this one shrinks it from 5 to 3.
    script->set_numPositions(3);
    EXPECT_EQ(line->GetVertexCount(), 3);
    // With three points, 2 is the last valid index.
    script->SetPosition(2, Api::Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(line->GetPoints()->points[2], Vector3f(1.0f, 2.0f, 3.0f));
    script->set_useWorldSpace(false);
    EXPECT_FALSE(line->GetUseWorldSpace());

    TrailRenderer* trail = Make<TrailRenderer>("TrailRenderer");
    ScriptOf<Api::TrailRenderer>(trail)->set_startWidth(0.5f);
    const LineParameters& parameters = *trail->GetParameters();
    // Guards the access to key 0 below.
    ASSERT_GT(parameters.widthCurve.GetKeyCount(), 0);
    // The width in effect is the curve's value times the multiplier, so the product is compared.
    // How the setter divides 0.5 between the two does not matter.
    EXPECT_FLOAT_EQ(parameters.widthCurve.GetKey(0).value * parameters.widthMultiplier, 0.5f);
}

TEST_F(RendererApiTest, LightColourAndIntensity)
{
    Light* native = Make<Light>("Light");
    Api::Light* light = ScriptOf<Api::Light>(native);
    light->set_color(Api::Color(0.5f, 0.25f, 1.0f, 1.0f));
    EXPECT_EQ(native->GetColor(), ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
    // bit_cast needs both colour types to have the same size; equal values then show the same
    // order of channels.
    EXPECT_EQ(std::bit_cast<ColorRGBAf>(light->get_color()), native->GetColor());
    light->set_intensity(2.0f);
    EXPECT_EQ(native->GetIntensity(), 2.0f);
}

// Each local write from a script reaches the matrix the renderer scene draws with, under a parent
// that is moved, turned and scaled itself.
TEST_F(RendererApiTest, LocalPoseWritesFromScriptsReachTheRendererScenesMatrix)
{
    // The scene is shared, so it is created and destroyed here only if there was none.
    const bool madeScene = GetRendererScene() == nullptr;
    if (madeScene)
        CreateRendererScene();
    RendererScene& scene = *GetRendererScene();
    GameObject* parent = CreateGameObjectWithComponents("Parent", {"Transform"});
    parent->Activate();
    parent->FindTransform()->SetPositionAndRotation(Vector3f(1.0f, 2.0f, 3.0f), AngleAxisToQuaternion(30.0f, Vector3f(0.0f, 1.0f, 0.0f)));
    parent->FindTransform()->SetLocalScaleNotify(Vector3f(2.0f, 2.0f, 2.0f));
    GameObject* child = CreateGameObjectWithComponents("Drawn", {"Transform", "MeshRenderer"});
    child->Activate();
    child->FindTransform()->SetParent(parent->FindTransform(), 0);
    auto* native = child->GetComponent<MeshRenderer>();
    // Adds the new renderer to the scene, which the assertion and the reads of its data depend on.
    Renderer::ProcessPendingSceneUpdates(true);
    ASSERT_TRUE(native->IsInScene());
    scene.RecalculateDirtyBounds();
    // Reached through the renderer's wrapper, so the writes below go to the child and not to the
    // parent.
    Api::Transform* transform = ScriptOf<Api::Renderer>(native)->get_transform();

    const struct
    {
        const char* name;
        std::function<void()> write;
    } cases[] = {
        {"position", [&] { transform->set_localPosition(Api::Vector3(5.0f, 0.0f, 0.0f)); }},
        {"rotation", [&] { transform->set_localRotation(Api::Quaternion::AngleAxis(90.0f, Api::Vector3(0.0f, 0.0f, 1.0f))); }},
        {"scale", [&] { transform->set_localScale(Api::Vector3(4.0f, 4.0f, 4.0f)); }},
    };
    // The writes add up: rotation is applied to the moved child and scale to the moved and turned
    // one.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A copy, because the renderer's own matrix is overwritten when the scene recalculates.
        const Matrix4x4f before = native->GetRendererData().m_WorldMatrix;
        c.write();
        // Takes the changed transform over into the matrix that the scene draws with.
        scene.RecalculateDirtyBounds();
        const Matrix4x4f& drawn = native->GetRendererData().m_WorldMatrix;
        // The first check shows that the write arrived at all, the second that the result agrees
        // with the full chain of transforms. Without the first, a write lost on both sides would
        // go unnoticed.
        EXPECT_FALSE(CompareApproximately(drawn, before, 1e-3f));
        EXPECT_TRUE(CompareApproximately(drawn, child->FindTransform()->GetLocalToWorldMatrix(), 1e-5f));
    }
    // The child's local x of 5 is doubled to 10 by the parent's scale. The turn of 30 degrees
    // about y leaves 10 * cos(30) = 5 * sqrt(3), about 8.66, along x, and the parent's position
    // adds 1, giving about 9.66. The child's own rotation and scale do not move it.
    EXPECT_NEAR(native->GetRendererData().m_WorldMatrix.Get(0, 3), 1.0f + 5.0f * std::sqrt(3.0f), 1e-4f);

    // Takes the child along with the parent. The updates are then processed so that the scene has
    // dropped the renderer before it may be destroyed itself.
    DestroyGameObjectHierarchy(*parent);
    Renderer::ProcessPendingSceneUpdates(true);
    if (madeScene)
        DestroyRendererScene();
}

TEST_F(RendererApiTest, SettingsReadTheScenesFogAndThePlayersColourSpace)
{
    // Asked before this test puts settings into the slot: the getter answers 0 and does not fail.
    EXPECT_EQ(Api::RenderSettings::get_fogMode(), 0);
    RenderSettings* settings = NewObject<RenderSettings>();
    // The fields are written directly, without setters, so the values read below must come from
    // the object in the slot.
    settings->m_FogMode = RenderSettings::kFogExponential;
    settings->m_FogDensity = 0.25f;
    settings->m_LinearFogStart = 2.0f;
    settings->m_LinearFogEnd = 40.0f;
    SetManagerBySlot(kRenderSettingsSlot, settings);
    EXPECT_EQ(Api::RenderSettings::get_fogMode(), RenderSettings::kFogExponential);
    EXPECT_EQ(Api::RenderSettings::get_fogDensity(), 0.25f);
    EXPECT_EQ(Api::RenderSettings::get_fogStartDistance(), 2.0f);
    EXPECT_EQ(Api::RenderSettings::get_fogEndDistance(), 40.0f);
    // The slot is emptied before the object is freed, so that no later reader finds a dangling
    // pointer.
    SetManagerBySlot(kRenderSettingsSlot, nullptr);
    DestroyAndFreeObject(settings);

    // No player settings in this suite.
    EXPECT_EQ(Api::QualitySettings::get_activeColorSpace(), -1);
}

TEST_F(RendererApiTest, ParticleEmitMakesParticlesAndRefusesANullSystem)
{
    ::ParticleSystem* native = Make<::ParticleSystem>("ParticleSystem");
    Api::ParticleSystem* particles = ScriptOf<Api::ParticleSystem>(native);
    ASSERT_NE(particles, nullptr);
    particles->Emit(3);
    // The particles exist as soon as Emit returns; no simulation step runs in between.
    EXPECT_EQ(native->GetStorage().Count(), 3);
    // A count of zero is accepted and neither adds particles nor removes the three that are there.
    particles->Emit(0);
    EXPECT_EQ(native->GetStorage().Count(), 3);
    EXPECT_EQ(Raised([] { VortanCallInternal<ParticleSystem_INTERNAL_CALL_Emit>(nullptr, 1); }), "System.NullReferenceException: ");
}

// The deprecated members carry their texts in the metadata.
TEST(ScriptApiMetadata, DeprecatedMembersCarryTheirObsoleteTexts)
{
    // A null text means that the method must carry no obsolete text. Such entries keep the check
    // from passing for a lookup that finds a text everywhere.
    struct Case
    {
        VortanClass* klass;
        const char* method;
        const char* text;
    };
    const Case cases[] = {
        {Api::Renderer::StaticClass(), "get_castShadows", "Property castShadows has been deprecated. Use shadowCastingMode instead."},
        {Api::Renderer::StaticClass(), "set_castShadows", "Property castShadows has been deprecated. Use shadowCastingMode instead."},
        {Api::Renderer::StaticClass(), "get_useLightProbes", "useLightProbes property is deprecated. Use lightProbeUsage instead."},
        {Api::LineRenderer::StaticClass(), "SetVertexCount", "SetVertexCount has been deprecated. Please use the numPositions property instead."},
        {Api::Renderer::StaticClass(), "get_receiveShadows", nullptr},
        {Api::Collision::StaticClass(), "get_legacyImpactForce", "Use Collision.relativeVelocity instead."},
        {Api::Collision::StaticClass(), "get_legacyOther",
         "Please use Collision.rigidbody, Collision.transform or Collision.collider instead"},
        {Api::Collision::StaticClass(), "get_relativeVelocity", nullptr},
    };
    // The method lists and attributes are read directly below, so the metadata has to be completed
    // first.
    VortanMetadataEnsureComplete();
    for (const Case& c : cases)
    {
        const VortanMethod* method = nullptr;
        // Compares names only and does not stop at the first match, so among overloads the last
        // one would be taken.
        for (const VortanMethod* candidate : *c.klass->methods)
            if (std::strcmp(candidate->name, c.method) == 0)
                method = candidate;
        // Stops on a method name that does not exist, before the pointer is used.
        ASSERT_NE(method, nullptr) << c.method;
        const char* found = nullptr;
        // Classes and arguments are parallel lists: entry i of one belongs to entry i of the
        // other. An obsolete attribute without arguments is passed over and counts as having no
        // text; otherwise the first argument is the text.
        for (size_t i = 0; i < method->attributes.classes.size(); ++i)
            if (method->attributes.classes[i] == System::ObsoleteAttribute::StaticClass() && !method->attributes.arguments[i].empty())
                found = method->attributes.arguments[i][0].string;
        // EXPECT_STREQ accepts null pointers: two nulls are equal, and null differs from any
        // string, even an empty one. The entries without a text therefore need no branch of their
        // own.
        EXPECT_STREQ(found, c.text) << c.method;
    }
}
