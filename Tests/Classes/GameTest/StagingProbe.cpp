// The staging scenes' probes. The stage's logs, after every frame, a piece, a framing object, the
// reveal, the character's taps and place, the spinner's yaw and height, the wobbling sphere's first
// vertex and bounds and the menu button's scale; it moves the menu's current level out of the
// button's range at frame 100 and back at frame 180, and opens the next scene at frame 260. The
// colour scene's logs its build index and the tinted cube's z tint, and opens the next scene, if
// any, ten frames after it started.
#include <cstdint>

#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Mesh.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Menus/LevelSelectMenu.h"
#include "Scripts/Game/TapToMove/TapRaycastController.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;

// Two probes that carry a run from scene to scene by frame count. StagingProbe samples the objects
// in its fields in LateUpdate, after the frame's Update calls, changes the menu's level at two
// fixed frames and then loads the scene with the next build index. ColorSceneProbe logs one colour
// at its start and moves on in the same way, but counts from its own first frame and stops at the
// last scene.
class StagingProbe : public VortanBehaviour
{
    VORTAN_CLASS(StagingProbe, VortanBehaviour)

public:
    // These are compared for equality with the player's frame count, not with time since the scene
    // started, so a stage that starts after frame 100 never gets the first change.
    static constexpr int32_t kLevelOutFrame = 100;
    static constexpr int32_t kLevelBackFrame = 180;
    static constexpr int32_t kOutsideLevel = 3;
    static constexpr int32_t kNextSceneFrame = 260;

    void Start() { Say("stage started at frame {0}", Time::get_frameCount()); }

    void LateUpdate()
    {
        const int32_t frame = Time::get_frameCount();
        LevelSelectMenu* levels = menu->GetComponentOfType<LevelSelectMenu>();
        // Written after this frame's Update calls, so code that reads the level in Update sees 3
        // from frame 101 and 0 again from frame 181.
        if (frame == kLevelOutFrame)
            levels->currentLevel = kOutsideLevel;
        if (frame == kLevelBackFrame)
            levels->currentLevel = 0;
        const Vector3 p = piece->get_transform()->get_position();
        Mesh* mesh = blob->GetComponentOfType<MeshFilter>()->get_mesh();
        // Needs a mesh with at least one vertex. Vertex and bounds come from the mesh, not from
        // the object's transform.
        const Vector3 v = (*mesh->GetVertices())[0];
        const Bounds bounds = mesh->get_bounds();
        const Color lit = highlight->GetComponentOfType<Renderer>()->get_material()->GetMainColor();
        // The arguments follow the placeholders 0 to 16 in order, so a value put in the middle
        // shifts all those after it. The two flags are logged as 1 or 0, and "lit" is only the
        // green channel of the highlight's colour.
        Say("stage {0}: piece {1} {2} {3} frame {4} reveal {5} taps {6} player {7} spin {8} bob {9} vertex {10} {11} {12} "
            "bounds {13} {14} scale {15} lit {16}",
            frame, p.x, p.y, p.z, frameA->get_transform()->get_position().z, reveal->get_activeSelf() ? 1 : 0,
            TapRaycastController::On(player)->inputEnabled ? 1 : 0, player->get_transform()->get_position().z,
            spinner->get_transform()->GetEulerDegrees().y, spinner->get_transform()->get_position().y, v.x, v.y, v.z, bounds.GetMin().x,
            bounds.GetMax().x, button->get_transform()->get_localScale().x, lit.g);
        // Comes after the log, so frame 260 still gets its line. The index is not compared with
        // the scene count here: a scene has to follow this one in the build.
        if (frame == kNextSceneFrame)
            SceneManagement::SceneManager::LoadSceneByIndex(Application::GetActiveSceneIndex() + 1);
    }

    // LateUpdate uses all nine objects in every frame without a null check, so each must be
    // assigned, through the fields registered below.
    GameObject* piece = nullptr;
    GameObject* frameA = nullptr;
    GameObject* reveal = nullptr;
    GameObject* player = nullptr;
    GameObject* spinner = nullptr;
    GameObject* blob = nullptr;
    GameObject* button = nullptr;
    GameObject* menu = nullptr;
    GameObject* highlight = nullptr;
};

// Can sit in several scenes in a row, each instance handing over to the next index.
class ColorSceneProbe : public VortanBehaviour
{
    VORTAN_CLASS(ColorSceneProbe, VortanBehaviour)

public:
    static constexpr int32_t kStayFrames = 10;

    void Start()
    {
        startFrame = Time::get_frameCount();
        // Reads a colour property by its name from the shared material, where the stage's probe
        // takes the main colour of get_material.
        const Color tint = tinted->GetComponentOfType<Renderer>()->get_sharedMaterial()->GetColorByName(Texts::Managed(Texts::kTintColourZ));
        Say("colour scene {0} of {1} started at frame {2}: tint {3} {4} {5}", Application::GetActiveSceneIndex(), Application::GetSceneCount(),
            startFrame, tint.r, tint.g, tint.b);
    }

    void LateUpdate()
    {
        const int32_t next = Application::GetActiveSceneIndex() + 1;
        // With three scenes, a probe in scene 1 that started at frame 262 loads scene 2 at frame
        // 272; in scene 2 next is 3, which is not below 3, so the run stays there. The equality
        // makes the request on one frame only.
        if (Time::get_frameCount() == startFrame + kStayFrames && next < Application::GetSceneCount())
            SceneManagement::SceneManager::LoadSceneByIndex(next);
    }

    GameObject* tinted = nullptr;
    // Not registered as a field, unlike tinted: only Start sets it.
    int32_t startFrame = 0;
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::StagingProbe, "GameTest.dll", "Game", "StagingProbe", kVortanTypeAttrPublic)
    VORTAN_FIELD(piece, kVortanFieldAttrPublic);
    VORTAN_FIELD(frameA, kVortanFieldAttrPublic);
    VORTAN_FIELD(reveal, kVortanFieldAttrPublic);
    VORTAN_FIELD(player, kVortanFieldAttrPublic);
    VORTAN_FIELD(spinner, kVortanFieldAttrPublic);
    VORTAN_FIELD(blob, kVortanFieldAttrPublic);
    VORTAN_FIELD(button, kVortanFieldAttrPublic);
    VORTAN_FIELD(menu, kVortanFieldAttrPublic);
    VORTAN_FIELD(highlight, kVortanFieldAttrPublic);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LateUpdate, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::ColorSceneProbe, "GameTest.dll", "Game", "ColorSceneProbe", kVortanTypeAttrPublic)
    VORTAN_FIELD(tinted, kVortanFieldAttrPublic);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LateUpdate, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()
