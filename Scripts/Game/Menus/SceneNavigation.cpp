/*
 * Changes scenes by build index without a fade, either when the pointer is released in a bottom
 * corner or after a fixed wait. Both components act alone and share no state.
 */
#include "Scripts/Game/Menus/SceneNavigation.h"

#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"

using namespace TavixEngine;

namespace
{
constexpr int32_t kPrimaryButton = 0;
}

VORTAN_CLASS_BEGIN(Game::TapToContinue, Game::kImage, Game::kNamespace, "TapToContinue", kVortanTypeAttrPublic)
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

// The start message runs the wait as a coroutine.
VORTAN_CLASS_BEGIN(Game::DelayedSceneLoad, Game::kImage, Game::kNamespace, "DelayedSceneLoad", kVortanTypeAttrPublic)
    VORTAN_METHOD_NAMED(LoadAfterDelay, "Start", kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

void Game::TapToContinue::Update()
{
    // Acts on the frame of the release, so holding the button does not step through several
    // scenes.
    if (!Input::GetMouseButtonUp(kPrimaryButton))
        return;
    const Vector3 v = Checked(Camera::get_main())->ScreenToViewportPoint(Input::get_mousePosition());
    Debug::Log(Box(v));
    // On a 1920 by 1080 view this is x below 192 and y below 108, counted from the bottom left.
    // The two corners cannot overlap, so one release loads at most one scene.
    if (v.x < kPreviousCornerRight && v.y < kCornerHeight)
        Application::LoadSceneIndex(Application::GetActiveSceneIndex() - 1);
    if (v.x > kNextCornerLeft && v.y < kCornerHeight)
        Application::LoadSceneIndex(Application::GetActiveSceneIndex() + 1);
}

VortanCoroutine Game::DelayedSceneLoad::LoadAfterDelay()
{
    co_yield VortanNew<WaitForSeconds>(kDelaySeconds);
    Application::LoadSceneIndex(kTargetScene);
}
