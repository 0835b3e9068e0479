/*
 * Drives two animation scripts against a real legacy animation component and reads the results
 * back from its state and from the native light. The fixture makes a two-second default clip under
 * the name a test gives, and script objects that it holds through GC handles until teardown. The
 * tests call the scripts' methods directly instead of running frames, so no frame moves the clip
 * between a call and its check and the times can be compared exactly.
 */
#include <gtest/gtest.h>

#include "Runtime/Cameras/Light.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/CanvasRenderer.h"
#include "Scripts/Support/Animation/AnimationControllers.h"
#include "Scripts/UI/Controls/Slider.h"
#include "Tests/Runtime/Animation/LegacyAnimationTestSupport.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"

using namespace Support;
namespace Api = TavixEngine;
using Api::Color;

namespace
{
constexpr float kClipSeconds = 2.0f;

// The legacy animation fixture with one clip of two seconds, the default clip, under the given name.
class AnimationControllers : public LegacyAnimationTest
{
protected:
    Api::Animation* WithDefaultClip(const char* name)
    {
        // Clamp-forever matters for a slider value of 1: the time then stands on the clip's end at
        // 2 seconds, and the animation must still count as playing.
        AnimationClip* clip = PositionClip(name, Vector3f(0, 0, 0), Vector3f(10, 0, 0), kClipSeconds, kWrapModeClampForever);
        m_Animation->AddClip(clip);
        m_Animation->SetClip(clip);
        return static_cast<Api::Animation*>(GetScriptingObjectForNative(m_Animation));
    }
    static Api::AnimationState* State(Api::Animation* animation, const char* name)
    {
        return animation->GetState(System::String::New(name));
    }
    Api::GameObject* ScriptObject(const char* name, bool rect)
    {
        auto* object = VortanNew<Api::GameObject>(System::String::New(name));
        // The vector is native memory, so the handle is what keeps the managed object reachable
        // until TearDown frees it.
        m_Objects.push_back(VortanApiGCHandleNew(object, false));
        if (rect)
            AddComponentByName(EngineApiTests::NativeOfGameObject(object), "RectTransform", nullptr);
        return object;
    }
    void TearDown() override
    {
        for (VortanGCHandle handle : m_Objects)
        {
            auto* object = static_cast<Api::Object*>(VortanApiGCHandleGetTarget(handle));
            // A test may have destroyed the object itself; the handle is freed either way, and
            // only after its target was used.
            if (Api::Object::IsAlive(object))
                Api::Object::DestroyImmediate(object, false);
            VortanApiGCHandleFree(handle);
        }
        LegacyAnimationTest::TearDown();
    }
    std::vector<VortanGCHandle> m_Objects;
};
} // namespace

// Backwards starts at the clip's end with speed -1; forwards keeps the time and plays at +1.
TEST_F(AnimationControllers, PlayDirectionRunsFromTheEndOrFromWhereItStands)
{
    Api::Animation* animation = WithDefaultClip(kDirectionClipName);
    auto* player = ScriptObject("Door", false)->AddComponentOfType<AnimationDirectionPlayer>();
    player->animation = animation;
    player->PlayDirection(false);
    Api::AnimationState* state = State(animation, kDirectionClipName);
    EXPECT_EQ(state->get_time(), kClipSeconds);
    EXPECT_EQ(AnimationState::FromScriptObject(state)->GetSpeed(), -1.0f);
    EXPECT_TRUE(m_Animation->IsPlaying());
    // Half a second is neither end of the clip, so a forward play that rewound to 0 or jumped to 2
    // would show.
    state->set_time(0.5f);
    player->PlayDirection(true);
    EXPECT_EQ(state->get_time(), 0.5f);
    EXPECT_EQ(AnimationState::FromScriptObject(state)->GetSpeed(), 1.0f);
}

// Slider values and their light: intensity 1 at the ends and 6 in the middle, the colour between A
// and B by the raw value up to the middle and between B and C above it, the clip at value x length.
TEST_F(AnimationControllers, SliderValuesAndTheirLight)
{
    Api::Animation* animation = WithDefaultClip(kSharedClipName);
    Api::GameObject* host = ScriptObject("Day", true);
    host->AddComponentOfType<Api::CanvasRenderer>();
    // The slider is never assigned to the light script; the two only share this host object.
    auto* slider = host->AddComponentOfType<Api::UI::Slider>();
    auto* day = host->AddComponentOfType<SliderLightAndAnimation>();
    Api::Light* light = ScriptObject("Sun", false)->AddComponentOfType<Api::Light>();
    const Color a(1.0f, 0.0f, 0.0f, 1.0f), b(0.0f, 1.0f, 0.0f, 1.0f), c(0.0f, 0.0f, 1.0f, 1.0f);
    day->colourA = a;
    day->colourB = b;
    day->colourC = c;
    day->light = light;
    day->animation = animation;
    // Start comes after the fields are set, since it has to read the clip's length from the
    // animation.
    day->Start();
    EXPECT_EQ(day->clipLength, kClipSeconds);

    struct Case
    {
        float value;
        float intensity;
        Color colour;
    };
    // The intensity climbs by 5 over each half: 0.25 is halfway to the middle, so 1 + 5 x 0.5 =
    // 3.5, and 0.75 mirrors it. The colour uses the value unscaled: 0.25 gives three quarters A
    // and one quarter B, 0.5 gives half of each and not pure B, and 0.75 gives one quarter B and
    // three quarters C.
    const Case cases[] = {
        {0.0f, 1.0f, a},
        {0.25f, 3.5f, Color(0.75f, 0.25f, 0.0f, 1.0f)},
        {0.5f, 6.0f, Color(0.5f, 0.5f, 0.0f, 1.0f)},
        {0.75f, 3.5f, Color(0.0f, 0.25f, 0.75f, 1.0f)},
        {1.0f, 1.0f, c},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.value);
        slider->SetValue(k.value);
        day->Update();
        // Reading the native light shows that the values reached the engine and not just the
        // script wrapper.
        const ::Light* native = static_cast<const ::Light*>(ScriptingObjectToNative(light));
        EXPECT_FLOAT_EQ(native->GetIntensity(), k.intensity);
        const ColorRGBAf colour = native->GetColor();
        EXPECT_NEAR(colour.r, k.colour.r, 1e-6f);
        EXPECT_NEAR(colour.g, k.colour.g, 1e-6f);
        EXPECT_NEAR(colour.b, k.colour.b, 1e-6f);
        EXPECT_FLOAT_EQ(State(animation, kSharedClipName)->get_time(), k.value * kClipSeconds);
        EXPECT_TRUE(m_Animation->IsPlaying());
    }
    // The colour pair switches here: red falls from 0.5 to 0 and blue rises from 0 to about 0.5,
    // while green, 1 - 0.5001, carries on near one half.
    EXPECT_NEAR(day->ColourAt(0.5001f).g, 0.4999f, 1e-3f) << "just above the middle: between B and C at the raw value";
}
