// The tap-to-move controller against the engine calls it makes, made directly from C++:
// - one frame's Update of 100 controllers with no tap pending (the start tile's turn, the main
//   camera's ray through the pointer, the debug ray, the button query) against a loop of the same
//   native calls (goal: within 1.5x);
// - one accepted tap's cycle: the ray cast onto the neighbouring tile, the move and turn tweens, the
//   re-parenting and the step message posted through the hub to 40 observers, then the tweens stopped
//   and the player put back; against the native ray cast, two script components added and destroyed,
//   the same re-parenting and 40 send-messages (goal: within 2x).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/CastFilter.h"
#include "Runtime/Physics/KitRaycast.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Input/KeyNames.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Vortan/MessagesByName.h"
#include "Runtime/Vortan/ScriptObjectLifetime.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/MessageHub.h"
#include "Scripts/Game/TapToMove/TapRaycastController.h"
#include "Scripts/Support/ScriptImage.h"
#include "Scripts/Support/Tween/Tweener.h"
#include "Scripts/UI/ScriptImage.h"

namespace TapBench
{
// Four benchmarks share one stage, built on first use, whose pointer rests over the second of two
// tiles. The idle pair times updates without a button release, and the tap pair times a whole
// accepted tap, each against native calls. A tap iteration must clean up after itself: the player
// goes back under the first tile, queued calls are run and the input frame is ended, or the next
// iteration would begin in a different state. The script objects needed between rows are held by
// statics or collector handles.
constexpr const char* kImage = "TapBench.dll";

// A hub observer of the step message.
class StepObserver : public BehaviourBench::CoreBehaviour
{
    VORTAN_CLASS(StepObserver, BehaviourBench::CoreBehaviour)

public:
    // Takes no argument, so a delivery costs little more than the dispatch itself.
    void MoveMade() { ++s_Heard; }

    // Shared by all observers and raised by both tap rows, so a reader must take the difference
    // from a value saved earlier.
    static inline int64_t s_Heard = 0;
};

// What the floor adds and destroys in place of the two tweens.
class Plain : public BehaviourBench::CoreBehaviour
{
    VORTAN_CLASS(Plain, BehaviourBench::CoreBehaviour)
};
} // namespace TapBench

// The method is registered under the step message's text and not under its C++ name; that text is
// what the hub and send-message use to reach it.
VORTAN_CLASS_BEGIN(TapBench::StepObserver, TapBench::kImage, "TapBench", "StepObserver", kVortanTypeAttrPublic)
    VORTAN_METHOD_NAMED(MoveMade, Game::Texts::kStepMessage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TapBench::Plain, TapBench::kImage, "TapBench", "Plain", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

namespace
{
using TapBench::Plain;
using TapBench::StepObserver;

constexpr int kControllers = 100;
constexpr int kObservers = 40;
constexpr int kTargetPixels = 64;
constexpr float kHalfView = 3.0f;
constexpr uint16_t kMainCameraTag = 5;
// Length and mask come from the controller, so the native cast keeps the same reach and layers
// when those change.
constexpr float kRayLength = Game::TapRaycastController::kRayLength;
constexpr uint32_t kRayMask = static_cast<uint32_t>(Game::TapRaycastController::kRayMask);

// The cast is unchecked, so the argument must be a native game object.
TavixEngine::GameObject* Face(GameObject* native)
{
    return static_cast<TavixEngine::GameObject*>(GetScriptingObjectForNative(native));
}

// Managers, the game's tags, a top-down orthographic main camera on a 64-pixel target and two unit
// tiles along z, the second under the pointer.
struct TapStage
{
    // The order counts: the script runtime and its images come up first, then the managers go into
    // their slots, and only then are the camera and tiles created that depend on them.
    TapStage()
    {
        (void)StepObserver::StaticClass();
        (void)Plain::StaticClass();
        BehaviourBench::StartBenchScriptRuntime();
        VortanManager* manager = NewObject<VortanManager>();
        // The bench's own image must be listed too, since StepObserver and Plain are registered
        // under it.
        manager->GetAssemblyNames() = {"TavixEngine.dll", TavixEngine::UI::kImage, Support::kImage, Game::kImage, TapBench::kImage};
        manager->OnAfterLoad(0);
        TagManager* tags = NewObject<TagManager>();
        // The game's tags get consecutive IDs in the order of kTags, beginning at the first user
        // ID.
        int id = TagManager::kFirstUserTagID;
        for (const char* tag : Game::Texts::kTags)
            tags->RegisterTag(id++, LabeledString(tag, MemoryLabel::BaseObject));
        SetManagerBySlot(kTagManagerSlot, tags);
        input = NewObject<InputManager>();
        input->Reset();
        SetManagerBySlot(kInputManagerSlot, input);
        physics = NewObject<PhysicsManager>();
        SetManagerBySlot(kPhysicsManagerSlot, physics);
        SetManagerBySlot(kTimeManagerSlot, NewObject<TimeManager>());
        calls = NewObject<DelayedCallManager>();
        SetManagerBySlot(kDelayedCallManagerSlot, calls);

        // Only the size is filled in, because nothing is drawn; the camera needs the size to turn
        // a pixel position into a ray.
        target.width = target.height = kTargetPixels;
        RenderSurfaceBase* const colour[1] = {&target};
        GameObject* eye = CreateGameObject("Main Camera", {"Transform", "Camera"});
        eye->SetTag(kMainCameraTag);
        Camera* camera = eye->GetComponent<Camera>();
        camera->SetTargetBuffers(nullptr, 1, colour, nullptr, nullptr);
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(kHalfView);
        // Centred between the tiles, which lie at z = 0 and z = 1, so the middle of the screen
        // looks at their shared edge.
        eye->FindTransform()->SetPosition(Vector3f(0.0f, 10.0f, 0.5f));
        // A quarter turn about x: the camera's forward axis points straight down and its up axis
        // along +z, so moving the pointer up the screen moves it along the tiles.
        eye->FindTransform()->SetRotation(Quaternionf(0.7071068f, 0.0f, 0.0f, 0.7071068f));
        for (int i = 0; i < 2; ++i)
        {
            GameObject* tile = CreateGameObject("Tile", {"Transform"});
            tile->FindTransform()->SetPosition(Vector3f(0.0f, 0.0f, float(i)));
            // The cast is masked by layer, so the tiles must be on one that the controller's mask
            // lets through.
            tile->SetLayer(Game::Texts::kTileLayer);
            AddComponentByName(tile, "BoxCollider", nullptr);
            tiles[i] = tile;
        }
        // Runs after both tiles are placed and before any ray is cast, so the physics scene has
        // taken in the colliders.
        physics->Simulate();
        // The pointer over the second tile's top face.
        const float perUnit = kTargetPixels / (2.0f * kHalfView);
        // Half a unit is 0.5 * 64 / 6, about 5.33 pixels, so the pointer stands at (32, 37.33).
        // That is half a unit past the shared edge at z = 0.5, hence z = 1, the centre of the
        // second tile.
        input->SetMousePosition(Vector2f(kTargetPixels / 2.0f, kTargetPixels / 2.0f + 0.5f * perUnit));
        sound = CreateGameObject("Step Sound", {"Transform", "AudioSource"});
    }

    // A player on the first tile with its controller; animations are not driven.
    Game::TapRaycastController* AddPlayer()
    {
        GameObject* player = CreateGameObject("Player", {"Transform"});
        // Keeping the local position of a new transform puts the player at the tile's origin.
        player->FindTransform()->SetParent(tiles[0]->FindTransform(), Transform::kLocalPositionStays);
        auto* controller = Face(player)->AddComponentOfType<Game::TapRaycastController>();
        controller->soundObject = Face(sound);
        controller->animationControl = false;
        // Called by hand once the fields are set, so that a row can call Update directly without a
        // frame having run first.
        controller->CacheReferences();
        return controller;
    }

    // Leaves the button in its just-released state. The press has to live through one
    // InputEndFrame to count as held; the release then belongs to the new frame, and
    // GetMouseButtonUp(0) reports it until the caller ends that frame. Every call therefore needs
    // an InputEndFrame after the work that reads the button.
    void PressAndRelease()
    {
        input->SetKeyState(kMouseButtonKeyCode, true);
        input->InputEndFrame();
        input->SetKeyState(kMouseButtonKeyCode, false);
    }

    InputManager* input = nullptr;
    PhysicsManager* physics = nullptr;
    // Stepped by the tap rows themselves, since they run no full frame that would do it.
    DelayedCallManager* calls = nullptr;
    // A member and not a local, because the camera is given its address and goes on using it after
    // the constructor returns.
    RenderSurfaceBase target{};
    GameObject* tiles[2] = {};
    GameObject* sound = nullptr;
};

TapStage& Stage()
{
    static TapStage s_Stage;
    return s_Stage;
}

// Static data: the collector keeps the controllers reachable between rows.
System::Collections::Generic::List<Game::TapRaycastController*>* g_Idle = nullptr;

void BM_TapControllersIdleUpdate(benchmark::State& state)
{
    TapStage& stage = Stage();
    // The library may call this function several times while it settles the iteration count;
    // without the test each call would add another hundred controllers.
    if (g_Idle == nullptr)
    {
        g_Idle = System::Collections::Generic::List<Game::TapRaycastController*>::New();
        for (int i = 0; i < kControllers; ++i)
            g_Idle->Add(stage.AddPlayer());
    }
    // Steps every behaviour the manager holds, not just g_Idle. Other enabled behaviours would be
    // counted too, which is why it matters that the tap rows, with a controller of their own, are
    // registered later.
    for (auto _ : state)
        GetBehaviourManager().Update();
    state.SetItemsProcessed(state.iterations() * kControllers);
}
BENCHMARK(BM_TapControllersIdleUpdate)->Unit(benchmark::kMicrosecond);

// The controllers' idle frame without the script layer: the same queries per controller.
void BM_IdleUpdateFloorInCpp(benchmark::State& state)
{
    TapStage& stage = Stage();
    Transform* start = stage.tiles[0]->FindTransform();
    // Gathers the outcome of both tests and is handed to DoNotOptimize at the end, so the compiler
    // cannot drop them.
    int64_t turned = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kControllers; ++i)
        {
            // Rounding takes off small float errors before the remainder is tested, so 0.0001
            // counts as 0. The start tile is not rotated and does not raise the counter.
            const double turn = std::nearbyint(double(QuaternionToEuler(start->GetRotation()).y));
            if (std::fmod(float(turn), 90.0f) != 0.0f)
                ++turned;
            // Looked up again for each controller on purpose; moving it out of the loop would make
            // this row cheaper than the calls it stands for.
            Camera* camera = FindMainCamera();
            const Ray ray = camera->ScreenPointToRay(stage.input->GetMousePosition());
            benchmark::DoNotOptimize(ray);
            if (stage.input->GetMouseButtonUp(0))
                ++turned;
        }
    }
    benchmark::DoNotOptimize(turned);
    state.SetItemsProcessed(state.iterations() * kControllers);
}
BENCHMARK(BM_IdleUpdateFloorInCpp)->Unit(benchmark::kMicrosecond);

// One controller and 40 step observers, apart from the idle row's controllers.
struct TapCycle
{
    TapCycle()
    {
        // Asking for the stage here makes sure the runtime and managers exist before any script
        // object is created.
        TapStage& stage = Stage();
        controller = stage.AddPlayer();
        observers = System::Collections::Generic::List<TavixEngine::Component*>::New();
        System::String* step = System::String::New(Game::Texts::kStepMessage);
        for (int i = 0; i < kObservers; ++i)
        {
            auto* holder = VortanNew<TavixEngine::GameObject>(System::String::New("Observer"));
            StepObserver* observer = holder->AddComponentOfType<StepObserver>();
            observers->Add(observer);
            Game::MessageHub::GetInstance()->AddObserver(observer, step);
        }
        stepName = step;
        // The handles are not stored, so both objects stay alive for the rest of the process, and
        // the list keeps the 40 observers reachable in turn.
        VortanApiGCHandleNew(observers, false);
        VortanApiGCHandleNew(controller, false);
    }
    Game::TapRaycastController* controller = nullptr;
    System::Collections::Generic::List<TavixEngine::Component*>* observers = nullptr;
    System::String* stepName = nullptr;
};

TapCycle& Cycle()
{
    static TapCycle s_Cycle;
    return s_Cycle;
}

void BM_AcceptedTapCycle(benchmark::State& state)
{
    TapStage& stage = Stage();
    TapCycle& cycle = Cycle();
    TavixEngine::GameObject* player = cycle.controller->get_gameObject();
    TavixEngine::Transform* start = Face(stage.tiles[0])->get_transform();
    TavixEngine::Transform* next = Face(stage.tiles[1])->get_transform();
    const int64_t heard = StepObserver::s_Heard;
    int64_t moved = 0;
    for (auto _ : state)
    {
        stage.PressAndRelease();
        // Called on this one controller and not through the behaviour manager, so the idle row's
        // hundred do not see the release and move as well.
        cycle.controller->Update();
        // Being under the second tile is the sign that the tap was accepted; a tap that was
        // ignored leaves the player under the first.
        moved += player->get_transform()->GetParent() == next ? 1 : 0;
        Game::MessageHub::GetInstance()->Post(cycle.controller, cycle.stepName);
        // Stopped before the player is put back, so that no tween goes on moving it afterwards.
        Support::Tweener::StopAllOn(player);
        player->get_transform()->SetParentKeepWorld(start);
        // The re-parenting keeps the world position, which can leave an offset under the start
        // tile; zeroing the local position removes it.
        player->get_transform()->set_localPosition(TavixEngine::Vector3(0.0f, 0.0f, 0.0f));
        // Both passes run inside the iteration, so calls queued for this frame or for its end do
        // not pile up over the run.
        stage.calls->Update(FramePass);
        stage.calls->Update(EndOfFramePass);
        stage.input->InputEndFrame();
    }
    // Both counts must match exactly. Each iteration owes one move and 40 deliveries, so 1,000
    // iterations need 1,000 moves and 40,000 deliveries; a missed tap or a second post of the step
    // message fails the row.
    if (moved != state.iterations() || StepObserver::s_Heard - heard != state.iterations() * kObservers)
        state.SkipWithError("the taps were not accepted");
}
BENCHMARK(BM_AcceptedTapCycle)->Unit(benchmark::kMicrosecond);

// The cycle's engine calls without the script layer.
void BM_TapCycleFloorInCpp(benchmark::State& state)
{
    TapStage& stage = Stage();
    TapCycle& cycle = Cycle();
    // The hit's game object is asked of the concrete KitRaycast, so that must be the installed
    // implementation; for any other the cast gives null.
    KitRaycast* raycast = dynamic_cast<KitRaycast*>(GetIRaycast());
    GameObject* player = CreateGameObject("Floor Player", {"Transform"});
    Transform* playerTransform = player->FindTransform();
    Transform* start = stage.tiles[0]->FindTransform();
    playerTransform->SetParent(start, Transform::kLocalPositionStays);
    std::vector<GameObject*> observers;
    // The same 40 objects as in the script row, unwrapped before timing so that the loop sends to
    // native objects directly.
    for (TavixEngine::Component* observer : *cycle.observers)
        observers.push_back(static_cast<Tavix::Component*>(ScriptingObjectToNative(observer))->GetGameObjectPtr());
    ScriptingClass* plain = Plain::StaticClass();
    for (auto _ : state)
    {
        stage.PressAndRelease();
        Camera* camera = FindMainCamera();
        const Ray ray = camera->ScreenPointToRay(stage.input->GetMousePosition());
        RaycastHit hit{};
        // The cast runs only if the release is seen. SkipWithError does not leave the loop by
        // itself, hence the break: going on would use a hit that was never filled in.
        if (!stage.input->GetMouseButtonUp(0) || !raycast->Raycast(ray, kRayMask, QueryTriggerInteraction::UseGlobal, hit, kRayLength))
        {
            state.SkipWithError("the ray missed the tile");
            break;
        }
        GameObject* tile = raycast->GetHitGameObject(hit);
        // Two components, one for the move tween and one for the turn tween.
        auto* move = static_cast<Tavix::Component*>(AddComponentWithScriptClass(player, ClassID::kVortanBehaviour, plain, nullptr));
        auto* turn = static_cast<Tavix::Component*>(AddComponentWithScriptClass(player, ClassID::kVortanBehaviour, plain, nullptr));
        playerTransform->SetParent(tile->FindTransform(), Transform::kWorldPositionStays);
        for (GameObject* observer : observers)
            SendMessageToGameObject(*observer, Game::Texts::kStepMessage, nullptr);
        // A delay of zero still only queues the destruction. The two passes below carry it out;
        // without them each iteration would leave two more components on the player.
        DestroyObjectDelayedFromScript(move->GetInstanceID(), 0.0f);
        DestroyObjectDelayedFromScript(turn->GetInstanceID(), 0.0f);
        playerTransform->SetParent(start, Transform::kLocalPositionStays);
        stage.calls->Update(FramePass);
        stage.calls->Update(EndOfFramePass);
        stage.input->InputEndFrame();
    }
}
BENCHMARK(BM_TapCycleFloorInCpp)->Unit(benchmark::kMicrosecond);
} // namespace
