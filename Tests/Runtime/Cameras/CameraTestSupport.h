#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"

// Called when a flare layer receives "OnPreCull" (the test environment registers the handler).
extern std::function<void(Tavix::Component&)> g_FlareLayerOnPreCull;
extern std::function<void(Tavix::Component&)> g_FlareLayerOnPreRender;
extern std::function<void(Tavix::Component&)> g_FlareLayerOnPostRender;

// Cameras on active game objects (so they stand in the registry), destroyed after each test. A camera
// that draws into `m_Target` sees a target of the surface's size without any device.
class CameraFixture : public testing::Test
{
protected:
    void TearDown() override
    {
        for (int32_t id : m_GameObjects)
            DestroyObjectChecked(FindRegisteredObject(id), true);
    }

    Camera* MakeCamera(const char* name = "Camera")
    {
        GameObject* gameObject = CreateGameObject(name, {"Camera"});
        m_GameObjects.push_back(gameObject->GetInstanceID());
        return gameObject->GetComponent<Camera>();
    }

    // A camera drawing into a width x height colour surface.
    Camera* MakeCameraOnTarget(int width, int height, const char* name = "Camera")
    {
        Camera* camera = MakeCamera(name);
        AimAtTarget(*camera, width, height);
        return camera;
    }

    void AimAtTarget(Camera& camera, int width, int height)
    {
        m_Target.width = width;
        m_Target.height = height;
        RenderSurfaceBase* const colour[1] = {&m_Target};
        camera.SetTargetBuffers(nullptr, 1, colour, nullptr, nullptr);
    }

    static Transform& TransformOf(Camera& camera) { return *camera.GetGameObjectPtr()->FindTransform(); }

    RenderSurfaceBase m_Target{};
    std::vector<int32_t> m_GameObjects;
};

inline void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
