#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Classes/DisplaySurface.h"
#include "Classes/UI/SplashScreen.h"
#include "Platform/Metal/MetalCommands.h"
#include "Platform/Metal/MetalDrawable.h"
#include "Platform/Shell/ShellInfoDictionary.h"
#include "Platform/Shell/ShellNamedData.h"
#include "Runtime/Textures/Codecs/ImageCodecs.h"
#include "Tests/Classes/DisplaySurfaceTestSupport.h"

namespace
{
namespace fs = std::filesystem;

const std::vector<std::string> kPortraitOnly = {"UIInterfaceOrientationPortrait"};
const std::vector<std::string> kBothLandscapes = {"UIInterfaceOrientationLandscapeRight", "UIInterfaceOrientationLandscapeLeft"};
const std::vector<std::string> kPortraitAndLandscapes = {"UIInterfaceOrientationPortrait", "UIInterfaceOrientationLandscapeRight",
                                                         "UIInterfaceOrientationLandscapeLeft"};

ShellDeviceProfile Phone(double width, double height, double scale, int system)
{
    return ShellDeviceProfile{kUserInterfaceIdiomPhone, true, width, height, scale, system};
}

// A bundle folder of its own for one test: its information dictionary and launch files.
class LaunchBundle
{
public:
    LaunchBundle()
        : m_Folder(fs::temp_directory_path() / ("tavix-launch-" + std::to_string(getpid()) + "-" +
                                                testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        fs::create_directories(m_Folder / kAssetImagesFolderName);
    }
    ~LaunchBundle()
    {
        ShellSetBundleResourceFolder("");
        ShellSetDeviceProfile(nullptr);
        fs::remove_all(m_Folder);
    }
    void Use(const InfoDictionary& dictionary)
    {
        std::string error;
        ASSERT_TRUE(WriteInfoDictionary(dictionary, (m_Folder / kInfoDictionaryFileName).string(), error)) << error;
        ShellSetBundleResourceFolder(m_Folder.c_str());
    }
    // An image whose top rows are one colour and the rest another, as a PNG file.
    void WriteImage(const std::string& relativePath, int width, int height, int topRows, const uint8_t top[4], const uint8_t rest[4])
    {
        // The writer takes rows bottom first, as textures hold them.
        std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 4));
        for (int y = 0; y < height; ++y)
        {
            const uint8_t* colour = y >= height - topRows ? top : rest;
            for (int x = 0; x < width; ++x)
                std::copy(colour, colour + 4, pixels.begin() + (y * width + x) * 4);
        }
        dynamic_array<uint8_t> png;
        ASSERT_TRUE(WritePNG(pixels.data(), width, height, width * 4, 4, png));
        std::ofstream(m_Folder / relativePath, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    const fs::path& Folder() const { return m_Folder; }

private:
    fs::path m_Folder;
};
} // namespace

TEST(LaunchScreen, ImageNamesFollowTheDeviceTheSystemAndTheDeclaredOrientations)
{
    const struct
    {
        const char* what;
        ShellDeviceProfile device;
        std::vector<std::string> declared;
        int orientation;
        const char* asset;
        const char* file;
    } cases[] = {
        // The 667-point screens ship their file at 2x even at scale 3.
        {"4.7-inch phone", Phone(375, 667, 3, 9), kPortraitOnly, kPortrait, "LaunchImage~667h", "LaunchImage-800-667h@2x"},
        {"4-inch phone, system 7", Phone(320, 568, 2, 7), kPortraitOnly, kPortrait, "LaunchImage~568h", "LaunchImage-700-568h@2x"},
        {"4-inch phone, system 6", Phone(320, 568, 2, 6), kPortraitOnly, kPortrait, "", "LaunchImage-568h@2x"},
        {"5.5-inch phone turning", Phone(414, 736, 3, 9), kBothLandscapes, kLandscapeLeft, "LaunchImage~736h",
         "LaunchImage-800-Landscape-736h@3x"},
        {"tablet", ShellDeviceProfile{kUserInterfaceIdiomPad, true, 768, 1024, 2, 8}, kPortraitAndLandscapes, kLandscapeRight,
         "LaunchImage~iPad", "LaunchImage-700-Landscape@2x~ipad"},
        {"3.5-inch phone at scale 1", Phone(320, 480, 1, 9), kPortraitOnly, kPortrait, "LaunchImage", "LaunchImage-700"},
        // A device that does not answer its idiom is a phone.
        {"no idiom", ShellDeviceProfile{kUserInterfaceIdiomPad, false, 768, 1024, 2, 9}, kPortraitOnly, kPortrait, "LaunchImage",
         "LaunchImage-700@2x"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const LaunchScreenFlags flags = ComputeLaunchScreenFlags(c.declared, c.device, nullptr);
        EXPECT_EQ(LaunchImageAssetName(c.device), c.asset);
        EXPECT_EQ(LaunchImageFileName(c.device, flags, c.orientation), c.file);
    }
}

TEST(LaunchScreen, TheLaunchControllerAllowsTheDeclaredOrientationsAsTheViewShowsThem)
{
    // A launch interface on a 667-point phone with only landscapes declared: interface shown, landscape
    // left (code 4) dropped.
    const LaunchScreenFlags interface = ComputeLaunchScreenFlags(kBothLandscapes, Phone(375, 667, 2, 8), "LaunchScreen-iPhone");
    EXPECT_TRUE(interface.usesLaunchInterface);
    EXPECT_TRUE(interface.landscapeOnlyInterface);
    EXPECT_EQ(interface.SupportedMask(), 8);
    // The same before system 8, or a differently named interface: images.
    EXPECT_FALSE(ComputeLaunchScreenFlags(kBothLandscapes, Phone(375, 667, 2, 7), "LaunchScreen-iPhone").usesLaunchInterface);
    EXPECT_FALSE(ComputeLaunchScreenFlags(kBothLandscapes, Phone(375, 667, 2, 9), "LaunchScreen-iPad").usesLaunchInterface);
    // A phone that does not turn with the device and declares portrait keeps portrait only.
    EXPECT_EQ(ComputeLaunchScreenFlags(kPortraitAndLandscapes, Phone(320, 568, 2, 9), nullptr).SupportedMask(), 2);
    // One that turns keeps everything declared.
    const LaunchScreenFlags turning = ComputeLaunchScreenFlags(kPortraitAndLandscapes, Phone(414, 736, 3, 9), nullptr);
    EXPECT_TRUE(turning.rotatesWithDevice);
    EXPECT_EQ(turning.SupportedMask(), 2 + 8 + 16);
    EXPECT_STREQ(LaunchImageOrientationSuffix(turning, kPortraitUpsideDown), "-Portrait");
    EXPECT_STREQ(LaunchImageOrientationSuffix(ComputeLaunchScreenFlags(kPortraitOnly, Phone(414, 736, 3, 9), nullptr), kLandscapeLeft),
                 "-Portrait");
}

TEST(LaunchScreen, AMissingOrBrokenImageLeavesAnEmptyImageViewAndTheIndicatorFollowsItsStyle)
{
    LaunchBundle bundle;
    bundle.Use(InfoDictionary{{}, {}, {}, {{"UISupportedInterfaceOrientations", kPortraitOnly}}});
    const ShellDeviceProfile device = Phone(320, 480, 2, 9);
    ShellSetDeviceProfile(&device);
    ShellSetMainScreen(320, 480, 2.0);
    // Not a PNG where the asset image should be: refused, then the file is looked for (missing).
    std::ofstream(bundle.Folder() / kAssetImagesFolderName / "LaunchImage.png") << "not an image";
    ShowSplashScreen();
    ASSERT_NE(SplashScreen::Instance(), nullptr);
    EXPECT_TRUE(SplashScreen::Instance()->HasImageView());
    EXPECT_TRUE(SplashScreen::Instance()->GetImage().pixels.empty());
    EXPECT_EQ(SplashScreenController::Instance()->SupportedInterfaceOrientations(), 2);
    EXPECT_EQ(SplashScreenController::Instance()->InterfaceOrientation(), kPortrait);

    ShowActivityIndicator(SplashScreen::Instance(), -1);
    EXPECT_EQ(GetActivityIndicator(), nullptr);
    ShowActivityIndicator(SplashScreen::Instance(), 2);
    ASSERT_NE(GetActivityIndicator(), nullptr);
    EXPECT_EQ(GetActivityIndicator()->GetStyle(), 2);
    EXPECT_TRUE(GetActivityIndicator()->IsAnimating());
    EXPECT_EQ(GetActivityIndicator()->CenterX(), 160.0);
    EXPECT_EQ(GetActivityIndicator()->CenterY(), 240.0);
    HideActivityIndicator();
    EXPECT_EQ(GetActivityIndicator(), nullptr);
    HideSplashScreen();
    EXPECT_EQ(SplashScreen::Instance(), nullptr);
    HideSplashScreen(); // nothing shown: nothing to do
    ShellSetMainScreenSize(0, 0);
}

// The launch image is drawn into the screen before the engine renders anything, scaled to fill and
// upright.
TEST_F(DisplayTest, TheLaunchImageIsShownOnTheScreenBeforeTheFirstFrame)
{
    ASSERT_TRUE(StartDisplays()) << m_InitLog;
    m_View->RecreateGLESSurface();
    LaunchBundle bundle;
    bundle.Use(InfoDictionary{{}, {}, {}, {{"UISupportedInterfaceOrientations", kPortraitOnly}}});
    // The test screen is 64 x 96 points at scale 1: no named height, so the plain file name.
    const ShellDeviceProfile device = Phone(kScreenWidth, kScreenHeight, 1, 9);
    ShellSetDeviceProfile(&device);
    const uint8_t orange[4] = {240, 140, 40, 255};
    const uint8_t navy[4] = {20, 30, 60, 255};
    bundle.WriteImage("LaunchImage-700.png", 16, 24, 6, orange, navy);
    ShowSplashScreen();
    ASSERT_NE(SplashScreen::Instance(), nullptr);
    EXPECT_EQ(fs::path(SplashScreen::Instance()->GetImagePath()).filename(), "LaunchImage-700.png");
    ASSERT_TRUE(DrawSplashScreenGLES(&Surface()));
    // The top quarter of the image is orange: near the screen's top (GL's last rows) orange, below navy.
    EXPECT_TRUE(Near(ReadFramebuffer(Surface().systemFramebuffer, 32, kScreenHeight - 4), Pixel{240, 140, 40, 255}));
    EXPECT_TRUE(Near(ReadFramebuffer(Surface().systemFramebuffer, 32, 10), Pixel{20, 30, 60, 255}));
    // The screen's image reached the context's surface too.
    EXPECT_TRUE(Near(Screen(32, 10), Pixel{20, 30, 60, 255}));
    HideSplashScreen();
    EXPECT_FALSE(DrawSplashScreenGLES(&Surface()));
}

// On the Metal display surface the launch image goes into the layer's next drawable, scaled to fill
// and upright, and is presented before the engine renders anything.
TEST(LaunchScreenMetal, TheLaunchImageIsPresentedInTheNextDrawable)
{
    constexpr uint64_t kWidth = 40, kHeight = 60;
    MTLRef<MTLDevice> device = MTLRef<MTLDevice>::adopt(MTLCreateSystemDefaultDevice());
    ASSERT_TRUE(device) << "no Vulkan device: is mesa-vulkan-drivers installed?";
    TavixDisplaySurfaceMTL surface{};
    surface.commandQueue = MTLRef<MTLCommandQueue>::adopt(device->newCommandQueue());
    surface.layer = MTLRef<MTLDrawableLayer>::adopt(new MTLDrawableLayer(*device, MTLPixelFormatBGRA8Unorm, kWidth, kHeight));
    EXPECT_FALSE(DrawSplashScreenMTL(&surface)) << "nothing shown yet";

    LaunchBundle bundle;
    bundle.Use(InfoDictionary{{}, {}, {}, {{"UISupportedInterfaceOrientations", kPortraitOnly}}});
    const ShellDeviceProfile phone = Phone(double(kWidth), double(kHeight), 1, 9);
    ShellSetDeviceProfile(&phone);
    const uint8_t orange[4] = {240, 140, 40, 255};
    const uint8_t navy[4] = {20, 30, 60, 255};
    bundle.WriteImage("LaunchImage-700.png", 16, 24, 6, orange, navy);
    ShowSplashScreen();
    ASSERT_NE(SplashScreen::Instance(), nullptr);
    ASSERT_TRUE(DrawSplashScreenMTL(&surface));
    EXPECT_EQ(surface.layer->presentedCount(), 1u);
    MTLRef<MTLTexture> shown = MTLRef<MTLTexture>::adopt(surface.layer->newLastPresentedTexture());
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->width(), kWidth);
    // The image's top quarter is orange: the drawable's first rows (top first, in BGRA), navy below.
    uint8_t top[4] = {}, bottom[4] = {};
    ASSERT_TRUE(shown->getBytes(top, 4, MTLRegionMake2D(kWidth / 2, 4, 1, 1), 0, 0));
    ASSERT_TRUE(shown->getBytes(bottom, 4, MTLRegionMake2D(kWidth / 2, kHeight - 4, 1, 1), 0, 0));
    EXPECT_EQ(std::vector<int>(top, top + 3), (std::vector<int>{40, 140, 240}));
    EXPECT_EQ(std::vector<int>(bottom, bottom + 3), (std::vector<int>{60, 30, 20}));
    HideSplashScreen();
    EXPECT_FALSE(DrawSplashScreenMTL(&surface));
}
