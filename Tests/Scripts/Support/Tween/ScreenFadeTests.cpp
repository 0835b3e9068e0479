/*
 * Checks the full-screen fade overlay, a single object held in the static
 * Tweener::screenFadeObject. Adding creates it once, depth and texture calls act on it while it is
 * alive, and a destroyed overlay counts as absent even though the reference stays set. Because
 * that reference outlives a test, the fixture clears it before and after each one. The tests also
 * share the screen size, which the solid texture takes as its own.
 */
#include <gtest/gtest.h>

#include "Runtime/Cameras/GUITexture.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Textures/Texture2D.h"
#include "Scripts/Support/Tween/Tweener.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Support/Tween/TweenTestSupport.h"

using namespace EngineApiTests;
using Support::Tweener;
using ScriptObject = TavixEngine::GameObject;

namespace
{
::GUITexture* NativeImageOf(ScriptObject* overlay)
{
    // Two classes share the name: TavixEngine::GUITexture is the script-side component and
    // ::GUITexture the native object behind it, where colour and texture are read.
    auto* image = overlay->GetComponentOfType<TavixEngine::GUITexture>();
    return static_cast<::GUITexture*>(ScriptingObjectToNative(image));
}

// Each test starts without an overlay and leaves none behind.
class ScreenFade : public testing::Test
{
protected:
    void SetUp() override { Tweener::screenFadeObject = nullptr; }
    void TearDown() override
    {
        // A null check would not do, since the reference can point to an object that is already
        // destroyed. Destroying at once keeps the overlay from reaching the next test.
        if (TavixEngine::Object::IsAlive(Tweener::screenFadeObject))
            TavixEngine::Object::DestroyImmediate(Tweener::screenFadeObject, false);
        Tweener::screenFadeObject = nullptr;
    }
};
} // namespace

TEST_F(ScreenFade, TheOverlayStartsInvisibleOverTheScreenWithASolidBlackTexture)
{
    ScriptObject* overlay = Tweener::AddScreenFade();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(Tweener::screenFadeObject, overlay);
    EXPECT_EQ(overlay->get_name()->ToUtf8(), Tweener::ScreenFadeObjectName);
    const TavixEngine::Vector3 position = overlay->get_transform()->get_position();
    EXPECT_EQ(position.x, 0.5f);
    EXPECT_EQ(position.y, 0.5f);
    EXPECT_EQ(position.z, 999999.0f);
    ::GUITexture* image = NativeImageOf(overlay);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetColor(), ColorRGBAf(0.5f, 0.5f, 0.5f, 0.0f)) << "mid-grey and transparent";
    auto* texture = dynamic_cast<::Texture2D*>(image->GetTexture());
    ASSERT_NE(texture, nullptr);
    // The texture is as large as the screen, 64 by 48, the size the last test puts back.
    EXPECT_EQ(texture->GetDataWidth(), 64);
    EXPECT_EQ(texture->GetDataHeight(), 48);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatARGB32);
    EXPECT_FALSE(texture->HasMipMap());
    EXPECT_TRUE(texture->IsReadable()) << "uploaded keeping its pixels";
    // The first pixel, the last one and one inside stand for the whole fill.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{63, 47}, std::pair{20, 30}})
        EXPECT_EQ(texture->GetPixel(0, x, y), ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f)) << x << "," << y;

    // A second add while it exists changes nothing.
    EXPECT_EQ(Tweener::AddScreenFade(nullptr, 5), nullptr);
    // The null result means that nothing was created, not that no overlay exists. The depth of 5
    // is dropped too, so z keeps its first value.
    EXPECT_EQ(Tweener::screenFadeObject, overlay);
    EXPECT_EQ(overlay->get_transform()->get_position().z, 999999.0f);
}

TEST_F(ScreenFade, DepthAndTextureChangeOnlyWhileTheOverlayExists)
{
    auto* white = VortanNew<TavixEngine::Texture2D>(4, 4);
    ScriptObject* overlay = Tweener::AddScreenFade(white, 12);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(NativeImageOf(overlay)->GetTextureID(), white->ReadInstanceId());
    // The overlay is moved off the centre first, so that a depth change which also reset x and y
    // to 0.5 would show.
    overlay->get_transform()->set_position(TavixEngine::Vector3(0.25f, 0.75f, 12.0f));
    Tweener::SetScreenFadeDepth(-3);
    const TavixEngine::Vector3 moved = overlay->get_transform()->get_position();
    EXPECT_EQ(moved.x, 0.25f);
    EXPECT_EQ(moved.y, 0.75f);
    EXPECT_EQ(moved.z, -3.0f);
    auto* other = VortanNew<TavixEngine::Texture2D>(2, 2);
    Tweener::SwapScreenFadeTexture(other);
    EXPECT_EQ(NativeImageOf(overlay)->GetTextureID(), other->ReadInstanceId());

    // Destroyed, the overlay is absent although the reference remains: the calls do nothing and a new
    // add makes a fresh overlay.
    TavixEngine::Object::DestroyImmediate(overlay, false);
    EXPECT_EQ(Tweener::screenFadeObject, overlay);
    Tweener::SetScreenFadeDepth(7);
    Tweener::SwapScreenFadeTexture(white);
    Tweener::RemoveScreenFade();
    // No depth is given, so the default applies. The 7 set while no overlay was alive is not
    // remembered.
    ScriptObject* fresh = Tweener::AddScreenFade(white);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, overlay);
    EXPECT_EQ(fresh->get_transform()->get_position().z, 999999.0f);
}

TEST_F(ScreenFade, WithoutAScreenSizeTheSolidTextureIsRefusedWithAnError)
{
    ScreenManagerIPhone::SetScreenSize(0, 0);
    LogCapture log;
    EXPECT_EQ(Tweener::MakeSolidScreenTexture(TavixEngine::Color(1.0f, 1.0f, 1.0f, 1.0f)), nullptr);
    // Counted before AddScreenFade runs, so the single error belongs to the direct call above.
    EXPECT_EQ(log.CountContaining("no size", kLogTypeError), 1u);
    ScriptObject* overlay = Tweener::AddScreenFade();
    // The size is restored before the assertion below, which would leave the test on failure and
    // pass a zero size on to later tests.
    ScreenManagerIPhone::SetScreenSize(64, 48);
    ASSERT_NE(overlay, nullptr) << "the overlay still exists; it shows nothing until a texture is swapped in";
    EXPECT_EQ(NativeImageOf(overlay)->GetTexture(), nullptr);
}
