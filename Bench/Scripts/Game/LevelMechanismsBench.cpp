// The pivot rotator and the pressure switch against the same engine work done from C++:
// - one CollectAndStep over a structure of 1,000 parts (the distance and layer tests on every part,
//   then the step), against the same tests written over the engine's transforms (goal: within 1.5x);
// - the switch's enter with 20 animated parts and 9 tinted pieces (the bridge's tween start, a
//   speed and a play per part, the layer and a colour per piece's own material), against the same
//   engine calls made from C++ (goal: within 1.5x).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Bench/Common/BenchScriptStage.h"
#include "Bench/Scripts/Game/GameBenchManagers.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameRounding.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/GameTweens.h"
#include "Scripts/Game/Mechanics/LevelMechanisms.h"
#include "Scripts/Game/Mechanics/PivotRotator.h"
#include "Scripts/Support/Tween/Tweener.h"

namespace
{
namespace Api = TavixEngine;
using Game::PivotRotator;
using Game::PressureSwitch;

constexpr int kStructureSide = 10; // 10 x 10 x 10 parts, one unit apart
constexpr int kAnimatedParts = 20;
constexpr int kTintedPieces = 9;

System::String* Text(const char* text)
{
    return System::String::New(text);
}

// AddComponentByName, FindTransform and SetLayer work on the engine's object, while Made returns
// the script-side one; this crosses from the second to the first.
GameObject* Native(Api::GameObject* object)
{
    return static_cast<GameObject*>(ScriptingObjectToNative(object));
}

// Both Make functions call this before they create their first script object. Google Benchmark may
// enter a benchmark function several times while it settles the iteration count, so this can run
// repeatedly in one process.
BenchScriptStage& TheStage()
{
    BenchScriptStage& stage = TheBenchScriptStage({Game::kImage});
    AddGameManagers();
    return stage;
}

// Static data: the collector keeps the objects reachable between iterations.
System::Collections::Generic::List<Api::GameObject*>* g_Objects = nullptr;

// The position is set while the object is still a root, and SetParentKeepWorld then keeps it, so
// "at" is a world position whatever the parent. The object is also appended to g_Objects, which
// must therefore exist before the first call; DestroyObjects later relies on that list to find it.
Api::GameObject* Made(const char* name, Api::Vector3 at, Api::GameObject* parent = nullptr)
{
    auto* object = VortanNew<Api::GameObject>(Text(name));
    object->get_transform()->set_position(at);
    if (parent != nullptr)
        object->get_transform()->SetParentKeepWorld(parent->get_transform());
    g_Objects->Add(object);
    return object;
}

void DestroyObjects()
{
    for (Api::GameObject* object : *g_Objects)
        Api::Object::DestroyImmediate(object, false);
    // Dropping the list ends the static reference to the script objects. The next Make function
    // starts a new list, so nothing destroyed here is visited again.
    g_Objects = nullptr;
}

// --- Pivot rotator ---

PivotRotator* g_Marker = nullptr;

// Builds a 10 x 10 x 10 grid under one root and hangs the marker on the part at (5, 5, 5).
// Coordinates run from 0 to 9, so that part has neighbours on all six sides. Both rotator
// benchmarks start from this state and must destroy it themselves.
void MakeStructure()
{
    TheStage();
    g_Objects = System::Collections::Generic::List<Api::GameObject*>::New();
    Api::GameObject* structure = Made("Structure", Api::Vector3::Zero());
    Api::GameObject* pivot = nullptr;
    for (int x = 0; x < kStructureSide; ++x)
        for (int y = 0; y < kStructureSide; ++y)
            for (int z = 0; z < kStructureSide; ++z)
            {
                Api::GameObject* part = Made("Part", Api::Vector3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)), structure);
                if (x == kStructureSide / 2 && y == kStructureSide / 2 && z == kStructureSide / 2)
                    pivot = part;
            }
    Api::GameObject* marker = Made("Marker", pivot->get_transform()->get_position(), pivot);
    // A quarter turn about x carries up from (0, 1, 0) to about (0, 0, 1). The layer test then
    // compares z cells, starting from the marker's z of 5.
    marker->get_transform()->SetEulerDegrees(Api::Vector3(90.0f, 0.0f, 0.0f)); // up along z
    g_Marker = marker->AddComponentOfType<PivotRotator>();
    // Called once the whole tree stands and before any timing, so neither timed loop includes it.
    g_Marker->TakeParts();
}

// The structure is not rebuilt between iterations: each call goes on from the state that the
// previous step left.
void BM_PivotCollectAndStepOverAThousandParts(benchmark::State& state)
{
    MakeStructure();
    for (auto _ : state)
        g_Marker->CollectAndStep();
    // Read after the loop, so it reports the list as the last iteration left it. It shows whether
    // the tests really found parts to step.
    state.counters["neighbours"] = g_Marker->nearParts->get_Count();
    // Cleared before the objects go, so that the static never points at a destroyed component.
    g_Marker = nullptr;
    DestroyObjects();
}
BENCHMARK(BM_PivotCollectAndStepOverAThousandParts)->Unit(benchmark::kMicrosecond);

// The same distance and layer tests over the engine's transforms, then the same step.
void BM_NeighbourTestsOnEngineTransforms(benchmark::State& state)
{
    // Starts from the same structure as the script benchmark. The native transforms are looked up
    // ahead of the loop, which keeps that conversion out of the timing; parts[i] and allParts item
    // i are the same part, and the Add below depends on this matching order.
    MakeStructure();
    std::vector<::Transform*> parts;
    for (int32_t i = 0; i < g_Marker->allParts->get_Count(); ++i)
        parts.push_back(static_cast<::Transform*>(ScriptingObjectToNative(g_Marker->allParts->get_Item(i))));
    ::Transform* marker = static_cast<::Transform*>(ScriptingObjectToNative(g_Marker->get_transform()));
    for (auto _ : state)
    {
        // The list outlives the iteration. Without the clear, each pass would add its neighbours
        // to those of the pass before.
        g_Marker->nearParts->Clear();
        // Distance is measured from the marker's parent, the layer from the marker itself. Both
        // are read again in every iteration because the step at the end of the previous one may
        // have changed them.
        const Vector3f p = marker->GetParent()->GetPosition();
        const Vector3f m = marker->GetPosition();
        const Vector3f up = RotateVectorByQuat(marker->GetRotation(), Vector3f(0.0f, 1.0f, 0.0f));
        for (size_t i = 0; i < parts.size(); ++i)
        {
            const Vector3f q = parts[i]->GetPosition();
            // The limit is exclusive: a part exactly kNeighbourDistance away is skipped.
            if (Magnitude(q - p) >= PivotRotator::kNeighbourDistance)
                continue;
            // Picks the first component of up that does not round to zero, trying z, then x, then
            // y. An up of about (0, 0, 1) gives 2; rounding keeps the tiny remainders of the
            // quaternion turn from selecting an axis. If all three round to zero the result is -1
            // and no part is taken.
            const int axis = Game::Nearest(up.z) != 0.0 ? 2 : Game::Nearest(up.x) != 0.0 ? 0 : Game::Nearest(up.y) != 0.0 ? 1 : -1;
            // The check for -1 has to stand first, since it stops q and m from being indexed with
            // a negative axis.
            if (axis >= 0 && PivotRotator::LayerCell(q[axis]) == PivotRotator::LayerCell(m[axis]))
                g_Marker->nearParts->Add(g_Marker->allParts->get_Item(static_cast<int32_t>(i)));
        }
        g_Marker->Step(); // the same step as the script's
    }
    g_Marker = nullptr;
    DestroyObjects();
}
BENCHMARK(BM_NeighbourTestsOnEngineTransforms)->Unit(benchmark::kMicrosecond);

// --- Pressure switch ---

PressureSwitch* g_Switch = nullptr;
Api::Collider* g_Character = nullptr;
// The materials and clips are made with NewObject and are not in g_Objects, so destroying the game
// objects is not relied on to free them. These two vectors keep them for FreeSwitch.
std::vector<::Material*> g_Materials;
std::vector<AnimationClip*> g_Clips;

// The tinted pieces are children of the switch, while the animated parts hang under a separate
// root and the bridge stands alone. BM_SwitchEnterOnEngineObjects collects its targets by walking
// the children of those two parents, so an extra child under either must carry the expected
// component.
void MakeSwitch()
{
    TheStage();
    g_Objects = System::Collections::Generic::List<Api::GameObject*>::New();
    Api::GameObject* own = Made("Switch", Api::Vector3::Zero());
    for (int i = 0; i < kTintedPieces; ++i)
    {
        Api::GameObject* piece = Made("Piece", Api::Vector3(static_cast<float>(i), 0.0f, 0.0f), own);
        auto* renderer = static_cast<MeshRenderer*>(AddComponentByName(Native(piece), "MeshRenderer", nullptr));
        ::Material* material = NewObject<::Material>();
        material->Reset();
        g_Materials.push_back(material);
        // The slot count comes first so that slot 0 exists when the material is assigned to it.
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<::Material>(material), 0);
    }
    Api::GameObject* parts = Made("Parts", Api::Vector3::Zero());
    for (int i = 0; i < kAnimatedParts; ++i)
    {
        Api::GameObject* part = Made("Part", Api::Vector3(static_cast<float>(i), 2.0f, 0.0f), parts);
        AnimationClip* clip = NewObject<AnimationClip>();
        // All 20 clips share this name, because the direct benchmark looks up each part's state by
        // it.
        clip->SetName(Game::Texts::kSharedClipName);
        clip->SetLegacy(true);
        g_Clips.push_back(clip);
        auto* animation = static_cast<::Animation*>(AddComponentByName(Native(part), "Animation", nullptr));
        // The clip is registered twice for two uses: as the component's own clip for
        // PlayDefaultClip, and as an added clip for the lookup by name through GetState.
        animation->SetClip(clip);
        animation->AddClip(clip);
    }
    Api::GameObject* character = Made("Character", Api::Vector3(0.0f, 5.0f, 0.0f));
    character->set_tag(Text(Game::Texts::kCharacterTag));
    AddComponentByName(Native(character), "SphereCollider", nullptr);
    // The collider is added on the engine side as a SphereCollider and fetched back as the
    // script-side base type, which is what the benchmark passes to Press.
    g_Character = character->GetComponentOfType<Api::Collider>();
    g_Switch = own->AddComponentOfType<PressureSwitch>();
    g_Switch->animatedParts = parts;
    g_Switch->linkedObject = Made("Bridge", Api::Vector3(0.0f, 0.0f, 5.0f));
    // Prepare comes last, when the pieces are in place and both references are set. The direct
    // benchmark reads loweredPosition only after this call.
    g_Switch->Prepare();
}

// Takes away the tween that an enter left on the bridge and empties the pending tables. Without
// it, tweeners would pile up on the one bridge and later iterations would measure a different
// state. It goes through g_Switch, so the switch and its linked object must still exist.
void RemoveBridgeTweens()
{
    System::ArrayOf<Support::Tweener*>* tweens = g_Switch->linkedObject->GetComponentsOfType<Support::Tweener>();
    for (int32_t i = 0; i < tweens->Length(); ++i)
        Api::Object::DestroyImmediate(tweens->Data()[i], false);
    Support::Tweener::PendingTables()->Clear();
}

// The order matters. Tweens are removed while g_Switch can still lead to the bridge; the materials
// and clips are freed only after the renderers and animations that refer to them have been
// destroyed. The vectors are emptied at the end, otherwise the next run would free the same
// pointers again.
void FreeSwitch()
{
    RemoveBridgeTweens();
    g_Switch = nullptr;
    g_Character = nullptr;
    DestroyObjects();
    for (::Material* material : g_Materials)
        DestroyAndFreeObject(material);
    for (AnimationClip* clip : g_Clips)
        DestroyAndFreeObject(clip);
    g_Materials.clear();
    g_Clips.clear();
}

void BM_PressureSwitchEnter(benchmark::State& state)
{
    MakeSwitch();
    for (auto _ : state)
    {
        g_Switch->Press(g_Character);
        // Only Press is timed. The direct benchmark pauses at the same point, so the cost of
        // pausing weighs on both sides alike.
        state.PauseTiming();
        RemoveBridgeTweens();
        // The clock must be running again when the pass ends, because the library stops it itself
        // after the last iteration.
        state.ResumeTiming();
    }
    FreeSwitch();
}
BENCHMARK(BM_PressureSwitchEnter)->Unit(benchmark::kMicrosecond);

// The same tween start and engine calls from C++: the layer, each piece's own material, each part's
// state speed and default play.
void BM_SwitchEnterOnEngineObjects(benchmark::State& state)
{
    // Renderers and animations are gathered once, before the loop, so the walk over the children
    // is not part of the measured time.
    MakeSwitch();
    GameObject* own = Native(g_Switch->get_gameObject());
    std::vector<Renderer*> pieces;
    ::Transform* ownTransform = own->FindTransform();
    for (int i = 0; i < static_cast<int>(ownTransform->GetChildrenCount()); ++i)
        pieces.push_back(ownTransform->GetChild(i)->GetGameObjectPtr()->GetComponent<Renderer>());
    std::vector<::Animation*> parts;
    ::Transform* partsTransform = Native(g_Switch->animatedParts)->FindTransform();
    for (int i = 0; i < static_cast<int>(partsTransform->GetChildrenCount()); ++i)
        parts.push_back(partsTransform->GetChild(i)->GetGameObjectPtr()->GetComponent<::Animation>());
    // The property name is turned into its id once; the loop then sets colours by id.
    const FastPropertyName colour = ShaderPropertyID(Game::Texts::kMainColourProperty);
    const Api::Vector3 lowered = g_Switch->loweredPosition;
    for (auto _ : state)
    {
        using namespace Support;
        Game::Tween::MoveTo(g_Switch->linkedObject, lowered).Seconds(PressureSwitch::kMoveSeconds).Start();
        for (::Animation* animation : parts)
        {
            // The state is looked up by name inside the loop, so one lookup per part counts
            // towards the time. The speed is set before the clip is played.
            animation->GetState(Game::Texts::kSharedClipName)->SetSpeed(PressureSwitch::kPressedSpeed);
            animation->PlayDefaultClip(::Animation::kPlaySameLayer);
        }
        own->SetLayer(PressureSwitch::kPressedLayer);
        for (Renderer* piece : pieces)
            piece->GetMaterialInstance(0)->SetColor(colour, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
        state.PauseTiming();
        RemoveBridgeTweens();
        state.ResumeTiming();
    }
    FreeSwitch();
}
BENCHMARK(BM_SwitchEnterOnEngineObjects)->Unit(benchmark::kMicrosecond);
} // namespace
