/*
 * Each test writes the stored fields of one effect as JSON, and SceneSources splices them into a
 * scene that holds nothing but a camera. Play builds that scene, runs it in the player and returns
 * the exit status, the log and one captured frame. The tests then compare single pixels with
 * values worked out from the effect's formula, using Near to allow for rounding. Since the camera
 * clears to one flat colour and nothing is drawn over it, any variation across the picture comes
 * from the effect.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "Tests/Classes/ScenePlayHarness.h"

// A camera carrying the tone mapper or the vignette as a stored script component, built by the content
// builder and played in the test player: the screenshot against the values computed here.
namespace
{
// Must stay below the quit event's frame 8 in Play, or the player would leave before the shot.
constexpr int kShotFrame = 5;

// The camera clears to (0.25, 0.5, 0.75); `effect` is the component's class and its stored fields.
std::map<std::string, std::string> SceneSources(const std::string& effectClass, const std::string& fields, bool enabled)
{
    std::map<std::string, std::string> sources;
    // The script entry has id 2 in this file; the behaviour in level0 finds its class through that
    // id and file name, so the two must change together.
    sources["globalgamemanagers.assets"] = R"({"objects": [
      {"id": 1, "class": "PreloadData"},
      {"id": 2, "class": "VortanScript", "fields": {"m_Name": ")" + effectClass + R"(", "m_ClassName": ")" + effectClass +
                                           R"(", "m_Namespace": "Support", "m_AssemblyName": "TavixSupport.dll"}}]})";
    // The effect is component 4 on the camera's own game object. The fields text is pasted in as
    // the last members of its JSON object, so it must be valid members without a trailing comma.
    sources["level0"] = R"({"objects": [
      {"id": 1, "class": "GameObject", "fields": {
        "m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}, {"component": {"ref": 4}}],
        "m_Name": "Main Camera", "m_IsActive": true}},
      {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}, "m_LocalPosition": {"x": 0, "y": 1, "z": -10}}},
      {"id": 3, "class": "Camera", "fields": {
        "m_GameObject": {"ref": 1}, "m_ClearFlags": 2, "m_BackGroundColor": {"r": 0.25, "g": 0.5, "b": 0.75, "a": 1},
        "m_NormalizedViewPortRect": {"x": 0, "y": 0, "width": 1, "height": 1},
        "near clip plane": 0.3, "far clip plane": 100, "field of view": 50, "m_Depth": -1,
        "m_CullingMask": {"m_Bits": 4294967295}}},
      {"id": 4, "class": "VortanBehaviour", "fields": {
        "m_GameObject": {"ref": 1}, "m_Enabled": )" + std::string(enabled ? "1" : "0") +
                          R"(, "m_Script": {"ref": 2, "file": "globalgamemanagers.assets"}, )" + fields + R"(}}]})";
    return sources;
}

// A failed build returns a default Play without running anything; the reason is left in log, which
// is why the tests print log with the status check.
ScenePlayHarness::Play Play(const std::string& effectClass, const std::string& fields, bool enabled, std::string& log)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    if (!harness.Build(SceneSources(effectClass, fields, enabled), {"TavixSupport.dll"}, log))
        return {};
    return harness.Run(R"({"events": [{"frame": 8, "type": "quit"}]})", kShotFrame);
}

// Rounds to nearest, halves away from zero: 0.25 gives 63.75 and so 64, 0.5 gives 127.5 and so
// 128, 0.75 gives 191.25 and so 191.
int Byte(float v)
{
    return static_cast<int>(std::lround(v * 255.0f));
}

::testing::AssertionResult Near(const uint8_t* pixel, float r, float g, float b)
{
    // Per channel, in byte steps: an expected 64 accepts 61 to 67.
    constexpr int kTolerance = 3;
    if (std::abs(pixel[0] - Byte(r)) <= kTolerance && std::abs(pixel[1] - Byte(g)) <= kTolerance && std::abs(pixel[2] - Byte(b)) <= kTolerance)
        return ::testing::AssertionSuccess();
    // Cast to int because a stream would print a uint8_t as a character.
    return ::testing::AssertionFailure() << int(pixel[0]) << "," << int(pixel[1]) << "," << int(pixel[2]) << " vs " << Byte(r) << ","
                                         << Byte(g) << "," << Byte(b);
}
} // namespace

// The exposure curve 1 - exp(-c e) at e = 1.5 over the whole picture.
TEST(GlowLightEffectScenePlayer, TheToneMapperMapsTheCamerasPictureByItsCurve)
{
    const std::string fields = R"("toneShader": {"shader": "Hidden/Effects/ToneMapper"}, "mapperType": 0, "exposure": 1.5)";
    // The disabled run is the control: the same stored component must leave the clear colour as it
    // is, so the change in the second run is due to the effect.
    for (const bool enabled : {false, true})
    {
        std::string log;
        const ScenePlayHarness::Play play = Play("ToneMapperEffect", fields, enabled, log);
        // ASSERT rather than EXPECT, here and for the width, because the pixel reads below need a
        // captured frame.
        ASSERT_EQ(play.status, 0) << log << play.log;
        ASSERT_GT(play.frame.width, 0) << play.log;
        // The log must hold no line with this text; it is printed in full if one appears.
        EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Image effect:"), 0u) << play.log;
        const uint8_t* centre = play.frame.Pixel(play.frame.width / 2, play.frame.height / 2);
        // For the clear colour this gives about 0.313, 0.528 and 0.675, or bytes 80, 135 and 172
        // against 64, 128 and 191 unmapped. Every channel moves by more than the tolerance, so an
        // effect that did nothing would fail.
        auto curve = [](float c) { return 1.0f - std::exp(-c * 1.5f); };
        if (enabled)
            EXPECT_TRUE(Near(centre, curve(0.25f), curve(0.5f), curve(0.75f))) << play.log;
        else
            EXPECT_TRUE(Near(centre, 0.25f, 0.5f, 0.75f));
    }
}

// Vignette 0.5 and no channel shift: the centre keeps the picture, a corner keeps about half of it
// (1 / (1 + r), r the squared distance scaled to 1 at the corners).
TEST(GlowLightEffectScenePlayer, TheVignetteDarkensTheCornersOfThePicture)
{
    const std::string fields = R"("vignettePassShader": {"shader": "Hidden/Effects/Vignette"},
      "twoPassBlurShader": {"shader": "Hidden/Effects/OffsetBlur"},
      "aberrationShader": {"shader": "Hidden/Effects/ChromaticAberration"},
      "vignetteIntensity": 0.5, "colourFringe": 0)";
    std::string log;
    const ScenePlayHarness::Play play = Play("VignetteAberrationEffect", fields, true, log);
    ASSERT_EQ(play.status, 0) << log << play.log;
    ASSERT_GT(play.frame.width, 0) << play.log;
    EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Image effect:"), 0u) << play.log;
    const int w = play.frame.width;
    const int h = play.frame.height;
    // At the centre the squared distance is almost 0, so the falloff is almost 1 and the clear
    // colour is expected unchanged.
    EXPECT_TRUE(Near(play.frame.Pixel(w / 2, h / 2), 0.25f, 0.5f, 0.75f));
    // Offset of the first pixel's centre, not its edge, from the middle of the picture in 0 to 1
    // coordinates: for a width of 100, 0.005 - 0.5 = -0.495.
    const float dx = 0.5f / static_cast<float>(w) - 0.5f;
    const float dy = 0.5f / static_cast<float>(h) - 0.5f;
    // The doubling makes the exact corner 1, as 0.25 + 0.25 = 0.5. At 100 by 100 the corner pixel
    // gives 0.9801, a falloff of about 0.505 and a red byte of 32 instead of 64.
    const float falloff = 1.0f / (1.0f + (dx * dx + dy * dy) * 2.0f);
    // The opposite corner has the same offsets with the sign reversed; squaring removes the sign,
    // so one falloff serves both.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{w - 1, h - 1}})
        EXPECT_TRUE(Near(play.frame.Pixel(x, y), 0.25f * falloff, 0.5f * falloff, 0.75f * falloff)) << x << "," << y;
}
