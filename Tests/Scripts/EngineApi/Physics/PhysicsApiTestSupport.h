#pragma once

#include <gtest/gtest.h>

#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/Physics.h"
#include "Tests/Runtime/Physics/PhysicsTestFixture.h"

namespace PhysicsApiTests
{
constexpr float kTolerance = 1e-4f;

inline void ExpectNear(TavixEngine::Vector3 actual, TavixEngine::Vector3 expected)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

// The script object of an engine object, as the script class T.
template <class T>
T* ScriptOf(Object* native)
{
    return static_cast<T*>(GetScriptingObjectForNative(native));
}

// The physics manager's scene with game objects built on the engine side and read through the script API.
class PhysicsApiTest : public PhysicsTest
{
protected:
    // A static box collider of the size centred at position.
    BoxCollider* MakeBox(const char* name, const Vector3f& position, const Vector3f& size = Vector3f(1.0f, 1.0f, 1.0f))
    {
        BoxCollider* box = Make<BoxCollider>(name, position);
        box->SetSize(size);
        return box;
    }
};
} // namespace PhysicsApiTests
