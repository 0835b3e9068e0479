/*
 * Drives a LowerResBlitTexture against a bridge that records device calls, so each expectation
 * compares an action on the texture with what reached the device. The first test follows one
 * texture from creation through the screen manager, through sizing and the upload calls, to
 * destruction. The second creates a texture with no bridge in place and checks the values it falls
 * back to.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/LowerResBlitTexture.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Tests/Runtime/Textures/RecordingTextureBridge.h"

namespace
{
// What the blit texture asks of the device at its end.
class BlitDeviceBridge : public RecordingTextureBridge
{
public:
    // Both overrides only note the id, so the test can tell unregistering from freeing after the
    // texture is gone.
    void FreeTextureID(uint32_t id) override { freed.push_back(id); }
    void UnregisterNativeTexture(uint32_t id) override { unregistered.push_back(id); }
    std::vector<uint32_t> freed;
    std::vector<uint32_t> unregistered;
};

class FixedScreen : public ScreenManager
{
public:
    int GetWidth() const override { return 640; }
    int GetHeight() const override { return 1136; }
};
} // namespace

TEST(LowerResBlitTexture, IsAHiddenTextureWithoutPixelsMadeOnceByTheScreenManager)
{
    // Locals are destroyed in reverse order, so the bridge outlives the screen declared after it.
    BlitDeviceBridge bridge;
    FixedScreen screen;
    LowerResBlitTexture* texture = screen.GetLowerResBlitTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(screen.GetLowerResBlitTexture(), texture) << "made on the first call only";
    EXPECT_EQ(texture->GetHideFlags(), 61u);
    EXPECT_LT(texture->GetInstanceID(), 0) << "a runtime instance id";
    EXPECT_EQ(texture->GetType()->classID, 361);
    EXPECT_STREQ(Object::ClassNameForClassID(361), "LowerResBlitTexture");
    EXPECT_EQ(texture->GetTextureID(), 701u) << "its id comes from the device";

    // Nothing to upload, sample or extract: the display layer owns what the id stands for.
    EXPECT_EQ(texture->GetDimension(), 2);
    // The screen's 640 x 1136 does not reach the texture: its size stays 0 until SetSize.
    EXPECT_EQ(texture->GetDataWidth(), 0);
    texture->SetSize(320, 568);
    EXPECT_EQ(texture->GetDataWidth(), 320);
    EXPECT_EQ(texture->GetGLHeight(), 568);
    EXPECT_FLOAT_EQ(texture->GetTexelSize().x, 1.0f / 320.0f);
    EXPECT_FLOAT_EQ(texture->GetTexelSize().y, 1.0f / 568.0f);
    texture->ApplySettings();
    texture->UploadToGfxDevice();
    texture->UnloadFromGfxDevice(true);
    ImageView destination;
    EXPECT_FALSE(texture->ExtractImage(destination, kImageBlitCopy, false, 0));
    // The settings, upload, unload and extract calls above must leave no trace in the bridge's
    // records.
    EXPECT_TRUE(bridge.params.empty());
    EXPECT_TRUE(bridge.uploads.empty());
    EXPECT_TRUE(bridge.deleted.empty());

    // Destroyed, the id's native record goes but the id is not freed.
    DestroyAndFreeObject(texture);
    EXPECT_EQ(bridge.unregistered, std::vector<uint32_t>{701u});
    EXPECT_TRUE(bridge.freed.empty());
}

TEST(LowerResBlitTexture, WithoutADeviceItHasNoTextureIdAndAnEmptySizeKeepsAUnitTexel)
{
    LowerResBlitTexture* texture = CreateLowerResBlitTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetTextureID(), 0u);
    texture->SetSize(0, 0);
    // A size of 0 has no reciprocal, so each axis falls back to 1 instead of dividing by zero.
    EXPECT_FLOAT_EQ(texture->GetTexelSize().x, 1.0f);
    EXPECT_FLOAT_EQ(texture->GetTexelSize().y, 1.0f);
    DestroyAndFreeObject(texture);
}
