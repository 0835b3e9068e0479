// The drag controller over a board of 1,000 pieces against the same work written directly on the
// engine's transforms: one top x turn step (the gather over every piece, the slice's parenting under
// the pivot, the pivot's turn) and the finish (every piece back under the board root on quarter
// turns, unit scale and the thousandth grid). The pointer rests, so the step turns by zero degrees
// but does all of its work, and both sides leave the board as they found it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Runtime/Foundation/Math/FloatMath.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/Game/Turning/DragRotatorA.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/MessageHub.h"
#include "Scripts/Game/TapToMove/TapRaycastController.h"
#include "Scripts/UI/ScriptImage.h"
#include "Tests/Common/ManualFrameClock.h"

namespace
{
namespace Api = TavixEngine;

constexpr int kSide = 10; // 10 x 10 x 10 pieces
constexpr int kSliceX = 4;
constexpr uint16_t kPieceTagId = TagManager::kFirstUserTagID;

// The board, the controller with its fields as its start would set them, and the character; kept
// for the whole run.
struct Board
{
    Api::GameObject* root = nullptr;
    Game::DragRotatorA* rotator = nullptr;
    std::vector<Transform*> pieces; // the engine's transforms of the same pieces
    Transform* nativeRoot = nullptr;
    Transform* nativePivot = nullptr;
};

Board& Scene()
{
    static Board s_Board = [] {
        BehaviourBench::StartBenchScriptRuntime();
        if (GetVortanManager() == nullptr)
        {
            VortanManager* manager = NewObject<VortanManager>();
            manager->GetAssemblyNames() = {"TavixEngine.dll", TavixEngine::UI::kImage, Game::kImage};
            manager->OnAfterLoad(0);
        }
        static ManualFrameClock s_Clock;
        s_Clock.Install(1.0 / 60.0);
        TagManager* tags = NewObject<TagManager>();
        tags->RegisterTag(kPieceTagId, LabeledString(Game::Texts::kPieceTag, MemoryLabel::BaseObject));
        SetManagerBySlot(kTagManagerSlot, tags);
        InputManager* input = NewObject<InputManager>();
        input->Reset();
        SetManagerBySlot(kInputManagerSlot, input);
        if (GetPhysicsManager() == nullptr)
            SetManagerBySlot(kPhysicsManagerSlot, NewObject<PhysicsManager>());

        Board board;
        board.root = VortanNew<Api::GameObject>(System::String::New("Board"));
        board.nativeRoot = static_cast<Transform*>(board.root->get_transform()->GetNativePointer());
        Game::DragRotatorA::TransformList* pieces = Game::DragRotatorA::TransformList::New();
        for (int x = 0; x < kSide; ++x)
            for (int y = 0; y < kSide; ++y)
                for (int z = 0; z < kSide; ++z)
                {
                    GameObject* native = CreateGameObject("Piece", {"Transform"});
                    native->SetTag(kPieceTagId);
                    Transform* transform = native->FindTransform();
                    transform->SetPosition(Vector3f(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
                    transform->SetParent(board.nativeRoot);
                    board.pieces.push_back(transform);
                    pieces->Add(static_cast<Api::Transform*>(GetScriptingObjectForNative(transform)));
                }
        Api::GameObject* holder = VortanNew<Api::GameObject>(System::String::New("Rotator"));
        holder->get_transform()->AssignParent(board.root->get_transform());
        Game::DragRotatorA* rotator = holder->AddComponentOfType<Game::DragRotatorA>();
        rotator->set_enabled(false); // driven by hand
        rotator->boardRoot = board.root->get_transform();
        rotator->pivot = VortanNew<Api::GameObject>();
        rotator->pivot->get_transform()->AssignParent(rotator->boardRoot);
        board.nativePivot = static_cast<Transform*>(rotator->pivot->get_transform()->GetNativePointer());
        rotator->pieces = pieces;
        rotator->selectedPiece = pieces->get_Item(kSliceX * kSide * kSide)->get_gameObject();
        Api::GameObject* sounds = VortanNew<Api::GameObject>(System::String::New("Sounds"));
        sounds->AddComponentOfType<Api::AudioSource>();
        rotator->turnSounds = sounds->GetComponentsOfType<Api::AudioSource>();
        Api::GameObject* character = VortanNew<Api::GameObject>(System::String::New("Character"));
        character->AddComponentOfType<Api::Rigidbody>();
        character->AddComponentOfType<Game::TapRaycastController>()->set_enabled(false);
        rotator->character = character;
        Game::MessageHub::GetInstance()->AddObserver(rotator, System::String::New(Game::Texts::kTurnFinishedMessage));
        board.rotator = rotator;
        return board;
    }();
    return s_Board;
}

void BM_DragTurnStepScript(benchmark::State& state)
{
    Board& board = Scene();
    for (auto _ : state)
        board.rotator->TurnTopX();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(board.pieces.size()));
}
BENCHMARK(BM_DragTurnStepScript)->Unit(benchmark::kMicrosecond);

// The same step on the engine's transforms: tag test, unit scale, the rounded x compared, the slice
// parented under the pivot, the pivot turned about its own position.
void BM_DragTurnStepDirect(benchmark::State& state)
{
    Board& board = Scene();
    const float selectedX = std::nearbyint(board.pieces[kSliceX * kSide * kSide]->GetPosition().x);
    const float step = 0.0f;
    for (auto _ : state)
    {
        for (Transform* piece : board.pieces)
        {
            if (piece->GetGameObjectPtr()->GetTag() != kPieceTagId)
                continue;
            piece->SetLocalScale(Vector3f(1.0f, 1.0f, 1.0f));
            if (std::nearbyint(piece->GetPosition().x) == selectedX)
                piece->SetParent(board.nativePivot);
        }
        board.nativePivot->RotateAroundInternal(Vector3f(1.0f, 0.0f, 0.0f), step * kDeg2Rad);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(board.pieces.size()));
}
BENCHMARK(BM_DragTurnStepDirect)->Unit(benchmark::kMicrosecond);

void BM_FinishTurnScript(benchmark::State& state)
{
    Board& board = Scene();
    for (auto _ : state)
    {
        System::Collections::IEnumerator* finish = board.rotator->FinishTurn();
        while (System::Collections::IEnumerator::MoveNext(finish))
        {
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(board.pieces.size()));
}
BENCHMARK(BM_FinishTurnScript)->Unit(benchmark::kMicrosecond);

float Grid(float value)
{
    return std::nearbyint(value * 1000.0f) / 1000.0f;
}

float Quarter(float degrees)
{
    return std::nearbyint(std::nearbyint(degrees / 90.0f) * 90.0f);
}

// The same finish on the engine's transforms: the pivot snapped and cleared, every piece parented
// to the board root with its angles on quarter turns, unit scale and its position on the grid.
void BM_FinishTurnDirect(benchmark::State& state)
{
    Board& board = Scene();
    for (auto _ : state)
    {
        const Vector3f e = QuaternionToEuler(board.nativePivot->GetRotation()) * kRad2Deg;
        board.nativePivot->SetRotation(EulerToQuaternion(Vector3f(Quarter(e.x), Quarter(e.y), Quarter(e.z)) * kDeg2Rad));
        for (Transform* piece : board.pieces)
        {
            piece->SetParent(board.nativeRoot);
            const Vector3f angles = QuaternionToEuler(piece->GetRotation()) * kRad2Deg;
            piece->SetRotation(EulerToQuaternion(Vector3f(Quarter(angles.x), Quarter(angles.y), Quarter(angles.z)) * kDeg2Rad));
            piece->SetLocalScale(Vector3f(1.0f, 1.0f, 1.0f));
            const Vector3f p = piece->GetPosition();
            piece->SetPosition(Vector3f(Grid(p.x), Grid(p.y), Grid(p.z)));
        }
        board.nativePivot->SetRotation(Quaternionf::identity);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(board.pieces.size()));
}
BENCHMARK(BM_FinishTurnDirect)->Unit(benchmark::kMicrosecond);
} // namespace
