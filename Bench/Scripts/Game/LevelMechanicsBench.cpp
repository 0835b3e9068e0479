// The level mechanics against the same engine work done from C++ without the script layer:
// - the switch block's raise over a board of 1,000 tiles (six face tests per tile and a tween start
//   per passing test), beside the same walk over a board where nothing lies beyond a face (the face
//   tests alone; the difference is the tween starts' share) and that walk made on the engine's
//   transforms directly (goal: the script walk within 1.5x of it);
// - the per-frame update of 200 proximity blinks in range (a colour lerp written to each one's
//   material), against the same renderer lookup, positions and colour writes made on the engine's
//   objects directly (goal: within 1.5x).
#include <benchmark/benchmark.h>

#include <vector>

#include "Bench/Scripts/Game/GameBenchStage.h"
#include "Runtime/Foundation/Utilities/TimeSinceStartup.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/Game/Staging/FeedbackEffects.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/TapToMove/TileRaiseTrigger.h"
#include "Scripts/Support/Tween/Tweener.h"

namespace
{
namespace Api = TavixEngine;
using Game::TileRaiseTrigger;

constexpr int kBoardSide = 10; // 10 x 10 x 10 tiles, one unit apart, centred on the origin
constexpr int kBlinks = 200;
System::String* Text(const char* text)
{
    return System::String::New(text);
}

using GameBench::TheStage;

// Static data: the collector keeps the board reachable between iterations.
System::Collections::Generic::List<Api::GameObject*>* g_Tiles = nullptr;
TileRaiseTrigger* g_Trigger = nullptr;

// The board, spaced by spacing around the origin: 1 puts most tiles beyond a face, 0.3 none.
void MakeBoard(float spacing)
{
    TheStage();
    g_Tiles = System::Collections::Generic::List<Api::GameObject*>::New();
    const float half = (kBoardSide - 1) * 0.5f;
    for (int x = 0; x < kBoardSide; ++x)
        for (int y = 0; y < kBoardSide; ++y)
            for (int z = 0; z < kBoardSide; ++z)
            {
                auto* tile = VortanNew<Api::GameObject>(Text("Tile"));
                tile->set_tag(Text(Game::Texts::kTileTag));
                tile->get_transform()->set_position(Api::Vector3((x - half) * spacing, (y - half) * spacing, (z - half) * spacing));
                g_Tiles->Add(tile);
            }
    auto* block = VortanNew<Api::GameObject>(Text("Switch"));
    g_Trigger = block->AddComponentOfType<TileRaiseTrigger>();
    g_Trigger->CollectTiles();
}

void RemoveTweens()
{
    for (Api::GameObject* tile : *g_Tiles)
    {
        System::ArrayOf<Support::Tweener*>* tweens = tile->GetComponentsOfType<Support::Tweener>();
        for (int32_t i = 0; i < tweens->Length(); ++i)
            Api::Object::DestroyImmediate(tweens->Data()[i], false);
    }
    Support::Tweener::PendingTables()->Clear();
}

void FreeBoard()
{
    RemoveTweens();
    for (Api::GameObject* tile : *g_Tiles)
        Api::Object::DestroyImmediate(tile, false);
    Api::Object::DestroyImmediate(g_Trigger->get_gameObject(), false);
    g_Tiles = nullptr;
    g_Trigger = nullptr;
}

int64_t CountTweens()
{
    int64_t count = 0;
    for (Api::GameObject* tile : *g_Tiles)
        count += tile->GetComponentsOfType<Support::Tweener>()->Length();
    return count;
}

void BM_RaiseFaceTilesOverAThousandTiles(benchmark::State& state)
{
    MakeBoard(1.0f);
    int64_t tweens = 0;
    for (auto _ : state)
    {
        g_Trigger->RaiseFaceTiles();
        state.PauseTiming();
        tweens = CountTweens();
        RemoveTweens();
        state.ResumeTiming();
    }
    state.counters["tweens"] = static_cast<double>(tweens);
    FreeBoard();
}
BENCHMARK(BM_RaiseFaceTilesOverAThousandTiles)->Unit(benchmark::kMillisecond);

void BM_RaiseFaceTilesNothingBeyondAFace(benchmark::State& state)
{
    MakeBoard(0.3f);
    for (auto _ : state)
        g_Trigger->RaiseFaceTiles();
    state.counters["tweens"] = static_cast<double>(CountTweens());
    FreeBoard();
}
BENCHMARK(BM_RaiseFaceTilesNothingBeyondAFace)->Unit(benchmark::kMicrosecond);

// The floor of the walk: the tag test by name, the position and the six face tests on the engine's objects.
void BM_FaceWalkOnEngineTransforms(benchmark::State& state)
{
    MakeBoard(0.3f);
    std::vector<::Transform*> transforms;
    for (Api::GameObject* tile : *g_Tiles)
        transforms.push_back(static_cast<::Transform*>(ScriptingObjectToNative(tile->get_transform())));
    const core::string tileTag(Game::Texts::kTileTag);
    const float limit = TileRaiseTrigger::kFaceLimit;
    for (auto _ : state)
    {
        int passing = 0;
        for (::Transform* transform : transforms)
        {
            // The tag by its name, as the script's tag test asks the engine.
            if (transform->GetGameObjectPtr()->GetTag() != GetTagManager().StringToTag(LabeledString(tileTag, MemoryLabel::TempAlloc)))
                continue;
            const Vector3f p = transform->GetPosition();
            passing += (p.x > limit) + (p.x < -limit) + (p.y > limit) + (p.y < -limit) + (p.z > limit) + (p.z < -limit);
        }
        benchmark::DoNotOptimize(passing);
    }
    FreeBoard();
}
BENCHMARK(BM_FaceWalkOnEngineTransforms)->Unit(benchmark::kMicrosecond);

// --- Proximity blinks ---

System::Collections::Generic::List<Game::ProximityBlink*>* g_Blinks = nullptr;
Api::GameObject* g_Player = nullptr;
std::vector<::Material*> g_Materials;

// Blinks one unit ahead of the player, each with a renderer drawing a material of its own.
void MakeBlinks()
{
    TheStage();
    g_Player = VortanNew<Api::GameObject>(Text("Player"));
    g_Player->set_tag(Text(Game::Texts::kPlayerTag));
    g_Blinks = System::Collections::Generic::List<Game::ProximityBlink*>::New();
    for (int i = 0; i < kBlinks; ++i)
    {
        auto* lamp = VortanNew<Api::GameObject>(Text("Lamp"));
        lamp->get_transform()->set_position(Api::Vector3(1.0f, 0.0f, static_cast<float>(i)));
        auto* renderer = static_cast<MeshRenderer*>(AddComponentByName(static_cast<GameObject*>(ScriptingObjectToNative(lamp)), "MeshRenderer", nullptr));
        ::Material* material = NewObject<::Material>();
        material->Reset();
        g_Materials.push_back(material);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<::Material>(material), 0);
        Game::ProximityBlink* blink = lamp->AddComponentOfType<Game::ProximityBlink>();
        blink->CacheBlinkState();
        blink->UpdateBlink(); // the renderer's own copy of the material is made here, once
        g_Blinks->Add(blink);
    }
}

void FreeBlinks()
{
    for (Game::ProximityBlink* blink : *g_Blinks)
        Api::Object::DestroyImmediate(blink->get_gameObject(), false);
    Api::Object::DestroyImmediate(g_Player, false);
    for (::Material* material : g_Materials)
        DestroyAndFreeObject(material);
    g_Materials.clear();
    g_Blinks = nullptr;
    g_Player = nullptr;
}

void BM_ProximityBlinkUpdateOfTwoHundred(benchmark::State& state)
{
    MakeBlinks();
    for (auto _ : state)
        for (Game::ProximityBlink* blink : *g_Blinks)
            blink->UpdateBlink();
    FreeBlinks();
}
BENCHMARK(BM_ProximityBlinkUpdateOfTwoHundred)->Unit(benchmark::kMicrosecond);

// The floor: the renderer lookup, both positions, the lerp and the colour write on the engine's objects.
void BM_BlinkWorkOnEngineObjects(benchmark::State& state)
{
    MakeBlinks();
    struct Lamp
    {
        GameObject* object;
        ::Transform* transform;
    };
    std::vector<Lamp> lamps;
    for (Game::ProximityBlink* blink : *g_Blinks)
        lamps.push_back({static_cast<GameObject*>(ScriptingObjectToNative(blink->get_gameObject())),
                         static_cast<::Transform*>(ScriptingObjectToNative(blink->get_transform()))});
    ::Transform* player = static_cast<::Transform*>(ScriptingObjectToNative(g_Player->get_transform()));
    const FastPropertyName colour = ShaderPropertyID("_Color");
    float blend = 0.1f;
    for (auto _ : state)
        for (const Lamp& lamp : lamps)
        {
            ::Material* material = lamp.object->GetComponent<Renderer>()->GetMaterialInstance(0);
            const float diff = lamp.transform->GetPosition().x - player->GetPosition().x;
            if (diff < Game::ProximityBlink::kFarLimit && diff > 0.7f)
                material->SetColor(colour, ColorRGBAf(blend, blend, blend, 1.0f));
            blend = blend > 0.9f ? 0.1f : blend + 0.01f;
        }
    FreeBlinks();
}
BENCHMARK(BM_BlinkWorkOnEngineObjects)->Unit(benchmark::kMicrosecond);
} // namespace
