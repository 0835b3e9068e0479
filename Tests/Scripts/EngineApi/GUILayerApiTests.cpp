/*
 * Puts a camera with a GUI layer on one object and a GUI texture on another, then asks the layer
 * through its script object what lies at a screen point. Components are created natively by name,
 * the texture is placed and pending element changes are applied before the first hit test. The
 * layer is then destroyed while its script object is still held.
 */
#include <gtest/gtest.h>

#include "Runtime/Cameras/GUIElementSet.h"
#include "Runtime/Cameras/GUILayer.h"
#include "Runtime/Cameras/GUITexture.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Scripts/EngineApi/GUI.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"

using namespace EngineApiTests;

// The script hit test answers the element's own script object, null off every element, and raises on
// a destroyed layer.
TEST(GUILayerApi, HitTestAnswersTheElementsScriptObject)
{
    // Remembers whether the manager is created here, so the end of the test cleans up its own and
    // leaves an existing one in place.
    const bool ownsScreen = GetScreenManagerPtr() == nullptr;
    if (ownsScreen)
        InitScreenManager();
    ScreenManagerIPhone::SetScreenSize(64, 64);
    {
        ScriptGameObject cameraObject("Camera");
        ScriptGameObject elementObject("Element");
        ::GameObject* cameraNative = NativeOfGameObject(cameraObject.Get());
        core::string error;
        ASSERT_NE(AddComponentByName(cameraNative, "Camera", &error), nullptr) << error.c_str();
        auto* layer = DynamicObjectCast<::GUILayer>(AddComponentByName(cameraNative, "GUILayer", &error));
        ASSERT_NE(layer, nullptr) << error.c_str();
        ::GameObject* elementNative = NativeOfGameObject(elementObject.Get());
        auto* element = DynamicObjectCast<::GUITexture>(AddComponentByName(elementNative, "GUITexture", &error));
        ASSERT_NE(element, nullptr) << error.c_str();
        Transform* transform = elementNative->FindTransform();
        // On the 64 pixel screen a centre of 0.25 and a scale of 0.5 give a 32 pixel square around
        // 16, spanning 0 to 32 on both axes: (10, 10) is inside and (40, 10) is past the right
        // edge.
        transform->SetLocalPositionNotify(Vector3f(0.25f, 0.25f, 0.0f));
        transform->SetLocalScale(Vector3f(0.5f, 0.5f, 1.0f));
        GetGUIElementSet()->ApplyPendingChanges();

        auto* scriptLayer = static_cast<TavixEngine::GUILayer*>(GetScriptingObjectForNative(layer));
        ASSERT_NE(scriptLayer, nullptr);
        EXPECT_EQ(static_cast<ScriptingObject*>(scriptLayer->HitTest(TavixEngine::Vector3(10.0f, 10.0f, 0.0f))),
                  GetScriptingObjectForNative(element));
        EXPECT_EQ(scriptLayer->HitTest(TavixEngine::Vector3(40.0f, 10.0f, 0.0f)), nullptr);

        DestroyObjectChecked(layer, true);
        EXPECT_NE(Raised([&] { scriptLayer->HitTest(TavixEngine::Vector3(10.0f, 10.0f, 0.0f)); }), "nothing");
    }
    // Runs after the inner block, so both scripted objects have left scope before the set is
    // flushed and the screen is reset.
    GetGUIElementSet()->ApplyPendingChanges();
    ScreenManagerIPhone::SetScreenSize(0, 0);
    if (ownsScreen)
        CleanupScreenManager();
}
