#pragma once

#include <cmath>

#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/Game/TapToMove/TapRaycastController.h"
#include "Tests/Scripts/Game/Turning/DragTurnProbes.h"
#include "Tests/Scripts/Game/TapToMove/TapToMoveScene.h"

// A 3 x 3 x 3 board of unit box pieces on the piece layer around the origin under a board root, seen
// from above; the character (a rigid body and the tap controller) stands on the top centre piece; a
// tally counts the turn messages. Drags are played through the real input manager.
namespace DragTurnTests
{
using TapToMoveTests::kEpsilon;
using TapToMoveTests::kSettleSeconds;

class DragBoardScene : public TapToMoveTests::TapToMoveScene
{
public:
    static constexpr int kSide = 3;
    static constexpr float kTopFace = 1.5f; // the top faces' height

    void SetUp() override
    {
        TapToMoveScene::SetUp();
        m_Board = Object("Board");
        m_Tally = Object("Tally")->AddComponentOfType<TurnTally>();
        if (!m_BuildsCube)
            return;
        for (int x = 0; x < kSide; ++x)
            for (int y = 0; y < kSide; ++y)
                for (int z = 0; z < kSide; ++z)
                {
                    TavixEngine::GameObject* piece = Piece(x - 1.0f, y - 1.0f, z - 1.0f);
                    piece->get_transform()->SetParentKeepWorld(m_Board->get_transform());
                    m_Pieces[x][y][z] = piece->get_transform();
                }
        MakeCharacter(m_Pieces[1][2][1]);
    }
    // The character one unit above the piece it stands on.
    void MakeCharacter(TavixEngine::Transform* standOn)
    {
        const TavixEngine::Vector3 at = standOn->get_position();
        m_Character = Object("Character", {"Rigidbody"}, Vector3f(at.x, at.y + 1.0f, at.z));
        m_Character->set_tag(System::String::New(Game::Texts::kCharacterTag));
        m_Character->get_transform()->SetParentKeepWorld(standOn);
        m_Taps = m_Character->AddComponentOfType<Game::TapRaycastController>();
        m_Taps->soundObject = Object("Tap Sound", {"AudioSource"});
        m_Taps->animationControl = false;
    }
    void TearDown() override
    {
        if (TavixEngine::Object::IsAlive(Game::MessageHub::instance))
            TavixEngine::Object::DestroyImmediate(Game::MessageHub::instance->get_gameObject(), false);
        TapToMoveScene::TearDown();
    }

    // A unit box piece: its layer is set before its collider is made, so that masked rays see it.
    TavixEngine::GameObject* Piece(float x, float y, float z)
    {
        TavixEngine::GameObject* piece = Object("Piece", {}, Vector3f(x, y, z));
        piece->set_layer(Game::Texts::kTileLayer);
        piece->set_tag(System::String::New(Game::Texts::kPieceTag));
        piece->AddComponentOfType<TavixEngine::BoxCollider>();
        return piece;
    }

    // The screen point over the world point (x, z) seen from above.
    static Vector2f Over(float x, float z) { return PixelOver(x, z); }
    // A point at distance pixels from to, so that the drag from it to `to` points at angle degrees.
    static Vector2f From(Vector2f to, float angle, float pixels)
    {
        const float radians = angle / 57.29578f;
        return Vector2f(to.x - pixels * std::cos(radians), to.y - pixels * std::sin(radians));
    }

    // A press at from, then the pointer at to, held for heldFrames with the given movement each frame.
    void Press(Vector2f from)
    {
        m_Physics->Simulate();
        m_Input->SetMousePosition(from);
        m_Input->SetKeyState(kMouseButtonKeyCode, true);
        Frame();
    }
    void Hold(Vector2f to, Vector2f movement, int heldFrames)
    {
        m_Input->SetMousePosition(to);
        for (int i = 0; i < heldFrames; ++i)
        {
            m_Input->SetMouseDelta(movement);
            Frame();
        }
        m_Input->SetMouseDelta(Vector2f(0.0f, 0.0f));
    }
    void Release()
    {
        m_Input->SetKeyState(kMouseButtonKeyCode, false);
        Frame();
    }
    // Release, the 0.2 s snap and the finish at the end of the frame after it.
    void ReleaseAndSettle()
    {
        Release();
        FramesFor(0.2 + kSettleSeconds);
    }
    // The pointer axis value a movement gives (the input manager's sensitivity).
    float AxisFor(float pixels)
    {
        m_Input->SetMouseDelta(Vector2f(pixels, 0.0f));
        Frame();
        const float axis = TavixEngine::Input::GetAxis(System::String::New(Game::Texts::kPointerAxisX));
        m_Input->SetMouseDelta(Vector2f(0.0f, 0.0f));
        return axis;
    }

    static bool OnGrid(float value, float grid) { return std::fabs(value / grid - std::nearbyint(value / grid)) < 1e-3f; }
    static bool OnQuarterTurns(TavixEngine::Vector3 angles)
    {
        return OnGrid(angles.x, 90.0f) && OnGrid(angles.y, 90.0f) && OnGrid(angles.z, 90.0f);
    }
    static bool OnThousandths(TavixEngine::Vector3 p)
    {
        return OnGrid(p.x, 0.001f) && OnGrid(p.y, 0.001f) && OnGrid(p.z, 0.001f);
    }

    bool m_BuildsCube = true; // the 27 pieces and the character on the top centre
    TavixEngine::GameObject* m_Board = nullptr;
    TavixEngine::Transform* m_Pieces[kSide][kSide][kSide] = {};
    TavixEngine::GameObject* m_Character = nullptr;
    Game::TapRaycastController* m_Taps = nullptr;
    TurnTally* m_Tally = nullptr;
};
} // namespace DragTurnTests
