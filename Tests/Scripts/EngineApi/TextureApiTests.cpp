/*
 * Tests script textures from creation through pixel access, PNG encoding and volume textures, with
 * emphasis on refused input. Scripts' calls go through the wrapper, and the engine texture behind
 * it is inspected directly where the script API does not show the result. Refusals take two forms:
 * failed creation and unreadable memory raise exceptions, while bad blocks, mips or array sizes
 * log a message and leave the pixels alone. A scoped owner destroys the 2D textures so they do not
 * pile up between tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "Runtime/Textures/Formats/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Vortan/InternalCalls/TextureBindings.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/Texture.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/EngineApi/EngineApiTestSupport.h"

using namespace EngineApiTests;
namespace Api = TavixEngine;

namespace
{
::Texture2D& NativeOf(Api::Texture2D* texture)
{
    // Dereferences without a check, so the wrapper must still have its engine texture.
    return *static_cast<::Texture2D*>(ScriptingObjectToNative(texture));
}

// A script-made texture, destroyed with the scope.
class ScriptTexture
{
public:
    template <class... Args>
    explicit ScriptTexture(Args... args) : m_Texture(VortanNew<Api::Texture2D>(args...))
    {
        // The unreadable-texture test expects this name in its messages.
        NativeOf(m_Texture).SetName("Canvas");
    }
    ~ScriptTexture()
    {
        // A test may have destroyed the texture itself, so only a live one is destroyed here.
        if (Api::Object::IsAlive(m_Texture))
            Api::Object::DestroyImmediate(m_Texture, false);
    }
    // Copies would give one texture two owners, both trying to destroy it.
    ScriptTexture(const ScriptTexture&) = delete;
    ScriptTexture& operator=(const ScriptTexture&) = delete;
    Api::Texture2D* operator->() const { return m_Texture; }
    Api::Texture2D* Get() const { return m_Texture; }

private:
    Api::Texture2D* m_Texture;
};

System::ArrayOf<Api::Color>* Filled(int32_t count, Api::Color color)
{
    auto* colors = System::ArrayOf<Api::Color>::New(count);
    for (Api::Color& c : *colors)
        c = color;
    return colors;
}
} // namespace

TEST(TextureApi, ConstructorDefaultsAndInvalidParameters)
{
    ScriptTexture texture(8, 8);
    // Two arguments select format 4, a mip chain and stored color space 1; the five-argument form
    // below turns the chain off and asks for linear data, stored as 0.
    EXPECT_EQ(NativeOf(texture.Get()).GetTextureFormat(), 4);
    EXPECT_GT(NativeOf(texture.Get()).GetCPUData()->GetMipCount(), 1);
    EXPECT_EQ(NativeOf(texture.Get()).GetStoredColorSpace(), 1);
    EXPECT_EQ(texture->get_width(), 8);
    ScriptTexture linear(4, 4, 4, false, true);
    EXPECT_EQ(NativeOf(linear.Get()).GetCPUData()->GetMipCount(), 1);
    EXPECT_EQ(NativeOf(linear.Get()).GetStoredColorSpace(), 0);

    EXPECT_EQ(Raised([] { VortanNew<Api::Texture2D>(-4, 8); }),
              "TavixEngine.TavixException: Failed to create texture because of invalid parameters.");
    EXPECT_EQ(Raised([&] { texture->set_width(4); }), "System.Exception: The width of a texture cannot be set.");

    texture->set_wrapMode(1);
    EXPECT_EQ(texture->get_wrapMode(), 1);
    EXPECT_FLOAT_EQ(texture->get_texelSize().x, 1.0f / 8.0f);
    texture->set_filterMode(0);
    texture->set_anisoLevel(3);
    EXPECT_EQ(NativeOf(texture.Get()).GetFilterMode(), 0);
    EXPECT_EQ(NativeOf(texture.Get()).GetAnisoLevel(), 3);
}

// A refused creation destroys the half-made engine texture: nothing unbound stays behind.
TEST(TextureApi, ARefusedCreationLeavesNoEngineTexture)
{
    // Counts the live engine textures, including those that have no script wrapper and could not
    // be found from script code.
    const auto textureCount = [] {
        dynamic_array<Object*> found(MemoryLabel::TempAlloc);
        Object::FindObjectsOfType(TypeOf<::Texture2D>(), found, false);
        return found.size();
    };
    // Other tests may have left textures behind, so the count is compared with this baseline
    // rather than with zero.
    const size_t before = textureCount();
    // The sizes cover a negative edge, a huge edge, and 0x10000 x 0x10000, whose 2^32 texels would
    // wrap to 0 in a 32-bit product.
    for (auto size : {std::pair{-4, 8}, std::pair{8, 0x7fffffff}, std::pair{0x10000, 0x10000}})
    {
        EXPECT_EQ(Raised([&] { VortanNew<Api::Texture2D>(size.first, size.second); }),
                  "TavixEngine.TavixException: Failed to create texture because of invalid parameters.")
            << size.first << " x " << size.second;
        EXPECT_EQ(textureCount(), before) << size.first << " x " << size.second;
    }
}

TEST(TextureApi, PixelsRoundTripAndEncodeAsPng)
{
    ScriptTexture texture(8, 4);
    texture->SetPixels(Filled(32, Api::Color(1, 0, 0, 1)));
    texture->SetPixel(2, 1, Api::Color(0, 0, 1, 1));
    texture->Apply();
    EXPECT_EQ(texture->GetPixel(2, 1).b, 1.0f);
    auto* all = texture->GetPixels();
    ASSERT_EQ(all->Length(), 32);
    EXPECT_EQ((*all)[0].r, 1.0f);
    // Pixels are stored row by row, so (2, 1) in a texture 8 wide is at index 1 * 8 + 2 = 10.
    EXPECT_EQ((*all)[1 * 8 + 2].b, 1.0f);
    // Mip 1 of 8 x 4 is 4 x 2.
    texture->SetPixels(Filled(8, Api::Color(0, 1, 0, 1)), 1);
    EXPECT_EQ(texture->GetPixels(1)->Length(), 8);
    EXPECT_EQ((*texture->GetPixels(1))[7].g, 1.0f);

    // The filtered read weighs texels from their corners: a quarter across two texels mixes them evenly.
    ScriptTexture pair(2, 1, Api::Texture2D::kDefaultFormat, false);
    pair->SetPixel(0, 0, Api::Color(1, 0, 0, 1));
    pair->SetPixel(1, 0, Api::Color(0, 1, 0, 1));
    // u = 0.25 times the width of 2 is 0.5, halfway from texel 0 to texel 1, so red and green each
    // come to about one half.
    const Api::Color mixed = pair->GetPixelBilinear(0.25f, 0.0f);
    EXPECT_NEAR(mixed.r, 0.5f, 0.01f);
    EXPECT_NEAR(mixed.g, 0.5f, 0.01f);

    auto* png = texture->EncodeToPNG();
    ASSERT_NE(png, nullptr);
    // A PNG file opens with an eight-byte signature that starts with 0x89 and 'P'; anything useful
    // must be longer than that.
    ASSERT_GT(png->Length(), 8);
    EXPECT_EQ((*png)[0], 0x89);
    EXPECT_EQ((*png)[1], 'P');
}

TEST(TextureApi, WholeMipSizesTakeTheShiftModulo32)
{
    // 256 >> 10 is 0, raised to 1. C# uses only the low five bits of the shift count, so 33 acts
    // as 1 and gives 128, and 32 acts as 0. A plain C++ shift by 32 or more would be undefined.
    EXPECT_EQ(Api::Texture2D::MipEdge(256, 10), 1);
    EXPECT_EQ(Api::Texture2D::MipEdge(64, 10), 1);
    EXPECT_EQ(Api::Texture2D::MipEdge(256, 33), 128);
    EXPECT_EQ(Api::Texture2D::MipEdge(256, 32), 256);

    ScriptTexture texture(256, 64);
    EXPECT_EQ(texture->GetPixels(7)->Length(), 2) << "256 >> 7 = 2, 64 >> 7 = 0 raised to 1";
    LogCapture log;
    // Mip 33 asks for mip 1's block but passes 33 on: the engine has no such mip.
    EXPECT_EQ(texture->GetPixels(33)->Length(), 0);
    EXPECT_EQ(log.CountContaining("Invalid mip level"), 1u);
}

// Blocks, counts and mips come from script code: nothing outside the mip or past the array is touched.
TEST(TextureApi, BlocksOutsideTheMipOrArraysTooShortAreRefused)
{
    ScriptTexture texture(8, 8);
    const Api::Color red(1, 0, 0, 1);
    // The base has no red, so any texel that a refused red write touched would show in the check.
    texture->SetPixels(Filled(64, Api::Color(0, 0, 0, 1)));
    struct Case
    {
        const char* name;
        // colors is the length of the array passed in, independent of width * height, so that an
        // array can be made too short.
        int32_t x, y, width, height, colors, mip;
        bool blockIsValid = false;
    };
    // An 8 x 8 texture has mips of 8, 4, 2 and 1, so mip 4 is the first invalid one and mip 2 is
    // only 2 x 2. The short array has 15 colors for 4 * 4 = 16 texels.
    const Case cases[] = {
        {"block past the right edge", 6, 0, 4, 2, 8, 0},
        {"negative origin", -1, 0, 2, 2, 4, 0},
        {"negative size", 0, 0, -2, 2, 4, 0},
        {"array shorter than the block", 0, 0, 4, 4, 15, 0, true},
        {"block larger than mip 2", 0, 0, 4, 4, 16, 2},
        {"mip at the mip count", 0, 0, 1, 1, 1, 4},
        {"negative mip", 0, 0, 1, 1, 1, -1},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        texture->SetPixels(c.x, c.y, c.width, c.height, Filled(c.colors, red), c.mip);
        EXPECT_GE(log.Count(), 1u) << c.name;
        for (Api::Color pixel : *texture->GetPixels())
            ASSERT_EQ(pixel.r, 0.0f) << c.name;
    }
    for (const Case& c : cases)
    {
        if (c.blockIsValid)
            continue; // only the array was wrong: a read of that block is fine
        LogCapture log;
        auto* read = texture->GetPixels(c.x, c.y, c.width, c.height, c.mip);
        // A refused read returns an empty array, not null, so scripts can take its length.
        EXPECT_EQ(read->Length(), 0) << c.name;
        EXPECT_GE(log.Count(), 1u) << c.name;
    }
    {
        LogCapture log;
        texture->SetPixels(0, 0, 2, 2, nullptr, 0);
        // A null array is reported like one that is too short, through the log and not as an
        // exception.
        EXPECT_EQ(log.CountContaining("Array size must be at least width*height"), 1u);
        // The product of these edges does not fit in 32 bits; the read has to be turned down
        // without raising.
        EXPECT_EQ(RaisedBy([&] { texture->GetPixels(0, 0, 0x7fffffff, 0x7fffffff, 0); }), "nothing");
    }
}

TEST(TextureApi, AnUnreadableTextureRaisesOnEveryPixelCall)
{
    ScriptTexture texture(4, 4);
    // Set on the engine texture directly. The arguments below are otherwise valid, so readability
    // is the one reason for the exceptions.
    NativeOf(texture.Get()).SetIsReadable(false);
    const std::string expected = "TavixEngine.TavixException: Texture 'Canvas' is not readable, the texture memory can not be accessed from "
                                 "scripts. You can make the texture readable in the Texture Import Settings.";
    EXPECT_EQ(Raised([&] { texture->GetPixels(); }), expected);
    EXPECT_EQ(Raised([&] { texture->SetPixels(Filled(16, Api::Color(1, 1, 1, 1))); }), expected);
    EXPECT_EQ(Raised([&] { texture->GetPixel(0, 0); }), expected);
    EXPECT_EQ(Raised([&] { texture->Apply(); }), expected);
    EXPECT_EQ(Raised([&] { texture->EncodeToPNG(); }), expected);
    EXPECT_EQ(Raised([&] { texture->SetPixel(0, 0, Api::Color(1, 1, 1, 1)); }), expected);
    EXPECT_EQ(Raised([&] { texture->GetPixelBilinear(0.5f, 0.5f); }), expected);
    EXPECT_EQ(Raised([&] { texture->GetPixels(0, 0, 1, 1, 0); }), expected);
    EXPECT_EQ(Raised([&] { texture->ReadPixels(Api::Rect(0, 0, 4, 4), 0, 0); }), expected);
}

TEST(TextureApi, VolumeTexturesTakeWholeMipsAndRefuseWrongCounts)
{
    // 4 x 4 x 2 without mips: 32 texels in mip 0 and no mip 1.
    auto* volume = VortanNew<Api::Texture3D>(4, 4, 2, 4, false);
    auto& native = *static_cast<::Texture3D*>(ScriptingObjectToNative(volume));
    EXPECT_EQ(native.GetDepth(), 2);
    volume->SetPixels(Filled(32, Api::Color(1, 0, 0, 1)));
    EXPECT_EQ(native.GetData()[0], 255);
    {
        LogCapture log;
        // One color short, then a full array for a mip that does not exist. Both are green, so a
        // write would turn the first red byte from 255 to 0.
        volume->SetPixels(Filled(31, Api::Color(0, 1, 0, 1)));
        volume->SetPixels(Filled(32, Api::Color(0, 1, 0, 1)), 1);
        EXPECT_EQ(log.Count(), 2u);
        EXPECT_EQ(native.GetData()[0], 255) << "nothing written";
    }
    // The second argument gives up the readable copy, after which pixel writes raise.
    volume->Apply(false, true);
    EXPECT_FALSE(native.IsReadable());
    EXPECT_EQ(Raised([&] { volume->SetPixels(Filled(32, Api::Color(1, 1, 1, 1))); }).rfind("TavixEngine.TavixException: Texture '", 0), 0u);
    // ScriptTexture holds 2D textures only, so the volume is destroyed by hand.
    Api::Object::DestroyImmediate(volume, false);

    EXPECT_EQ(Raised([] { VortanNew<Api::Texture3D>(0, 4, 4, 4, false); }),
              "TavixEngine.TavixException: Failed to create texture because of invalid parameters.");
}
