#include <gtest/gtest.h>

#include <vector>

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/Support/Camera/PinchZoomCamera.h"

using Support::PinchZoomCamera;
namespace Api = TavixEngine;
using Api::TouchPhase;
using Api::Vector2;

namespace
{
constexpr float kDt = 0.25f; // a quarter second since each touch last moved

Api::Touch MakeTouch(Vector2 position, Vector2 delta, TouchPhase phase = TouchPhase::Moved, float dt = kDt)
{
    Api::Touch touch{};
    touch.m_Position = position;
    touch.m_PositionDelta = delta;
    touch.m_TimeDelta = dt;
    touch.m_Phase = phase;
    return touch;
}

System::ArrayOf<Api::Touch>* Touches(std::initializer_list<Api::Touch> touches)
{
    auto* array = System::ArrayOf<Api::Touch>::New(static_cast<int64_t>(touches.size()));
    int64_t at = 0;
    for (const Api::Touch& touch : touches)
        array->Data()[at++] = touch;
    return array;
}

// Two fingers on a horizontal line, 100 pixels apart now, each having moved by its delta along x.
System::ArrayOf<Api::Touch>* Pinch(float delta0, float delta1, TouchPhase phase1 = TouchPhase::Moved)
{
    return Touches({MakeTouch(Vector2(100.0f, 0.0f), Vector2(delta0, 0.0f)), MakeTouch(Vector2(0.0f, 0.0f), Vector2(delta1, 0.0f), phase1)});
}

class PinchZoom : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Object = VortanNew<Api::GameObject>(System::String::New("Zoom"));
        m_Handle = VortanApiGCHandleNew(m_Object, false);
        m_Camera = m_Object->AddComponentOfType<Api::Camera>();
        m_Zoom = m_Object->AddComponentOfType<PinchZoomCamera>();
        m_Zoom->targetCamera = m_Camera;
    }
    void TearDown() override
    {
        Api::Object::DestroyImmediate(m_Object, false);
        VortanApiGCHandleFree(m_Handle);
    }
    Api::GameObject* m_Object = nullptr;
    VortanGCHandle m_Handle = 0;
    Api::Camera* m_Camera = nullptr;
    PinchZoomCamera* m_Zoom = nullptr;
};
} // namespace

// Touch pairs and the field of view they leave from 60 with the defaults (step 4, speed above 5,
// threshold 5): only two moving fingers both faster than the minimum zoom, a change of -4 or less
// zooms out, anything else (-3.9, parallel) in.
TEST_F(PinchZoom, TouchPairsAndTheirZoom)
{
    struct Case
    {
        const char* what;
        System::ArrayOf<Api::Touch>* touches;
        float fieldOfView;
    };
    const Case cases[] = {
        {"one touch", Touches({MakeTouch(Vector2(0, 0), Vector2(9, 0))}), 60.0f},
        {"three touches", Touches({MakeTouch(Vector2(0, 0), Vector2(9, 0)), MakeTouch(Vector2(50, 0), Vector2(9, 0)),
                                   MakeTouch(Vector2(90, 0), Vector2(9, 0))}),
         60.0f},
        {"second stationary", Pinch(-2.0f, 2.0f, TouchPhase::Stationary), 60.0f},
        {"second began", Pinch(-2.0f, 2.0f, TouchPhase::Began), 60.0f},
        {"second ended", Pinch(-2.0f, 2.0f, TouchPhase::Ended), 60.0f},
        {"both exactly at the minimum speed", Pinch(-1.25f, 1.25f), 60.0f},
        {"closing by 4", Pinch(-2.0f, 2.0f), 64.0f},
        {"closing by 3.9", Pinch(-1.95f, 1.95f), 56.0f},
        {"spreading", Pinch(3.0f, -3.0f), 56.0f},
        {"parallel", Pinch(4.0f, 4.0f), 56.0f},
    };
    for (const Case& c : cases)
    {
        m_Camera->set_fieldOfView(60.0f);
        m_Zoom->Step(c.touches);
        EXPECT_EQ(m_Camera->get_fieldOfView(), c.fieldOfView) << c.what;
    }
}

// The bounds are 15 and 90 for both kinds of camera, the orthographic size included.
TEST_F(PinchZoom, TheStepIsClampedForBothKinds)
{
    m_Camera->set_fieldOfView(88.0f);
    m_Zoom->Step(Pinch(-2.0f, 2.0f));
    EXPECT_EQ(m_Camera->get_fieldOfView(), 90.0f);
    m_Zoom->orthographic = true;
    m_Camera->set_orthographicSize(17.0f);
    m_Zoom->Step(Pinch(3.0f, -3.0f));
    EXPECT_EQ(m_Camera->get_orthographicSize(), 15.0f);
    m_Zoom->Step(Pinch(3.0f, -3.0f));
    EXPECT_EQ(m_Camera->get_orthographicSize(), 15.0f);
    EXPECT_EQ(m_Camera->get_fieldOfView(), 90.0f) << "the orthographic zoom leaves the field of view";
    EXPECT_EQ(m_Zoom->separationChange, 6.0f);
    EXPECT_EQ(m_Zoom->finger0Speed, 12.0f);
}
