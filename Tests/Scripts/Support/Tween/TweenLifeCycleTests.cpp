#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/Support/Tween/Tweener.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Support/Tween/TweenFrames.h"

using namespace EngineApiTests;
using namespace Support;
using namespace TweenTests;
namespace Api = TavixEngine;
using TavixEngine::Vector3;

namespace
{
class TweenLifeCycle : public TweenFrames
{
protected:
    Api::GameObject* Host(const char* name = "Host")
    {
        return VortanNew<Api::GameObject>(Text(name));
    }
    static Vector3 Position(Api::GameObject* object) { return object->get_transform()->get_position(); }
};
} // namespace

TEST_F(TweenLifeCycle, ALinearMoveAppliesTheProgressOfThePreviousStepAndEndsOnItsTarget)
{
    Api::GameObject* host = Host();
    Tweener::TweenPositionTo(host, Table({{KeyPosition, VortanBoxValue(Vector3(3.0f, 0.0f, 0.0f))},
                                          {KeyDuration, Box(1.0f)},
                                          {KeyEaseCurve, Text("linear")}}));
    ASSERT_EQ(Tweener::CountAll(), 1);
    Frame();
    EXPECT_FLOAT_EQ(Position(host).x, 0.0f) << "the first step applies progress 0";
    Frame();
    EXPECT_NEAR(Position(host).x, 0.3f, 1e-5f);
    Frames(9);
    EXPECT_NEAR(Position(host).x, 3.0f, 1e-5f);
    Frame();
    EXPECT_EQ(Position(host).x, 3.0f) << "the finish snaps onto the end";
    EXPECT_EQ(Tweener::CountAll(), 0);
    Frame();
    EXPECT_EQ(host->GetComponentsOfType<Tweener>()->Length(), 0);
}
