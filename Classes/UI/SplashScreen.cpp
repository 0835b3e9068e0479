/*
 * Picks the launch image that fits the device, decodes it, keeps it turned correctly and draws it
 * to the screen with OpenGL ES or Metal. ShowSplashScreen makes the controller, whose Create works
 * out the flags, builds the view and has UpdateOrientation load the image; the draw functions then
 * read the pixels from that view. The rotation handlers either load an image for the new
 * orientation or turn the view back to a fixed one, depending on the flags. View, controller and
 * flags are file-wide state, and the flags must be set before an image is chosen. The activity
 * indicator is held separately and is not removed by HideSplashScreen.
 */
#include "Classes/UI/SplashScreen.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "Classes/DisplayManager.h"
#include "Classes/GlesHelper.h"
#include "Platform/Metal/MetalCommands.h"
#include "Platform/Metal/MetalDrawable.h"
#include "Platform/Shell/ShellInfoDictionary.h"
#include "Platform/Shell/ShellNamedData.h"
#include "Platform/Shell/ShellScreens.h"
#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Player/PlayerDeviceStrings.h"
#include "Runtime/Player/PlayerInterface.h"
#include "Runtime/Textures/Codecs/ImageCodecs.h"

namespace
{
constexpr int kDrawBinding = 0;
constexpr int kReadBinding = 1;
// Launch images larger than this are refused unread.
constexpr std::streamoff kMaxLaunchImageFileSize = 64 * 1024 * 1024;
constexpr int kMaxLaunchImageSide = 8192;

// The phone screens whose launch images carry a height of their own.
constexpr double kScreen568 = 568.0;
constexpr double kScreen667 = 667.0;
constexpr double kScreen736 = 736.0;

// Owns the view; the controller is handed a plain pointer to it.
std::unique_ptr<SplashScreen> s_SplashScreen;
std::unique_ptr<SplashScreenController> s_SplashController;
// A plain value, so it outlives HideSplashScreen and keeps the last computed flags until the next
// Create.
LaunchScreenFlags s_Flags;
std::unique_ptr<ActivityIndicator> s_ActivityIndicator;

int Idiom(const ShellDeviceProfile& device)
{
    // A device that does not answer the idiom question counts as a phone.
    return device.answersIdiom ? device.idiom : kUserInterfaceIdiomPhone;
}

bool Contains(const std::vector<std::string>& list, const char* value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool ScreenSide(const ShellDeviceProfile& device, double side)
{
    // Both sides are compared, so the match does not depend on which way round the screen's size
    // is reported.
    return device.heightPoints == side || device.widthPoints == side;
}

std::string BundleFile(const std::string& folder, const std::string& name)
{
    std::string path = ShellBundleResourceFolder();
    if (!folder.empty())
        path += "/" + folder;
    return path + "/" + name + ".png";
}

bool FileExists(const std::string& path)
{
    // Existence means that the file can be opened for reading.
    std::ifstream file(path, std::ios::binary);
    return file.good();
}

// The first supported orientation the window's shape allows; the shape's own when none.
int InitialLaunchOrientation(int supportedMask)
{
    const ShellScreen* main = ShellGetMainScreen();
    // A missing main screen and a square one both count as portrait.
    const bool portraitShape = main == nullptr || main->height >= main->width;
    const int shaped[2] = {portraitShape ? kPortrait : kLandscapeLeft, portraitShape ? kPortraitUpsideDown : kLandscapeRight};
    for (int code : shaped)
    {
        if ((supportedMask & InterfaceOrientationBit(code)) != 0)
            return code;
    }
    // Reached when neither orientation of the window's shape is supported. A 320 by 568 screen
    // with mask 24 (codes 3 and 4) fails on 1 and 2 above and gets 3 here.
    for (int code = kPortrait; code <= kLandscapeRight; ++code)
    {
        if ((supportedMask & InterfaceOrientationBit(code)) != 0)
            return code;
    }
    return shaped[0];
}

int FixedLaunchOrientation()
{
    // The orientation a non-rotating launch view is held in. Code 3 is also the landscape that
    // ComputeLaunchScreenFlags keeps for a launch interface declaring both landscapes.
    return s_Flags.landscapeOnlyInterface ? kLandscapeLeft : kPortrait;
}

void SplashTransition(TavixViewControllerBase& controller, double, double, TransitionCoordinator& coordinator)
{
    // The controller's present code plus the turn about to happen gives the new one: code 1 with a
    // quarter turn gives 3.
    const int newOrientation = OrientationAfterTransform(ControllerOrientation(controller), coordinator.targetTransform);
    if (s_Flags.rotatesWithDevice && s_SplashScreen != nullptr)
        s_SplashScreen->UpdateOrientation(newOrientation);
    // The completion already set is moved out and run first from the new one; plain assignment
    // would lose it.
    std::function<void()> previous = std::move(coordinator.completion);
    // The controller is captured by reference and so has to live until the completion runs.
    // s_SplashScreen is looked up again inside, since the launch screen may have been hidden in
    // the meantime.
    coordinator.completion = [&controller, previous = std::move(previous)] {
        if (previous)
            previous();
        if (!s_Flags.rotatesWithDevice && s_SplashScreen != nullptr)
            OrientView(controller, *s_SplashScreen, FixedLaunchOrientation());
    };
    controller.PlainTransition(coordinator);
}

void SplashWillRotate(TavixViewControllerBase& controller, int orientation, double)
{
    // The incoming code is normalized first, so a value above 4 loads the portrait image.
    if (s_Flags.rotatesWithDevice && s_SplashScreen != nullptr)
        s_SplashScreen->UpdateOrientation(NormalizeOrientation(orientation));
    controller.PlainWillRotate(orientation);
}

void SplashDidRotate(TavixViewControllerBase& controller, int)
{
    // A fixed launch view is turned against the controller once the rotation is over, which keeps
    // the image in place on the screen.
    if (!s_Flags.rotatesWithDevice && s_SplashScreen != nullptr)
        OrientView(controller, *s_SplashScreen, FixedLaunchOrientation());
}
} // namespace

int LaunchScreenFlags::SupportedMask() const
{
    // The landscape names cross over: landscapeRight sets the bit of kLandscapeLeft (3) and
    // landscapeLeft that of kLandscapeRight (4). Portrait with landscapeRight gives 2 + 8 = 10.
    return (portrait ? InterfaceOrientationBit(kPortrait) : 0) | (portraitUpsideDown ? InterfaceOrientationBit(kPortraitUpsideDown) : 0) |
           (landscapeRight ? InterfaceOrientationBit(kLandscapeLeft) : 0) | (landscapeLeft ? InterfaceOrientationBit(kLandscapeRight) : 0);
}

LaunchScreenFlags ComputeLaunchScreenFlags(const std::vector<std::string>& declared, const ShellDeviceProfile& device, const char* launchInterfaceName)
{
    LaunchScreenFlags flags;
    flags.portrait = Contains(declared, "UIInterfaceOrientationPortrait");
    flags.portraitUpsideDown = Contains(declared, "UIInterfaceOrientationPortraitUpsideDown");
    flags.landscapeRight = Contains(declared, "UIInterfaceOrientationLandscapeRight");
    flags.landscapeLeft = Contains(declared, "UIInterfaceOrientationLandscapeLeft");
    // 2.-3.
    const int idiom = Idiom(device);
    // Among phones, only the 736-point screens have a launch view that rotates; every other idiom
    // has one.
    flags.rotatesWithDevice = idiom != kUserInterfaceIdiomPhone || ScreenSide(device, kScreen736);
    const char* standardInterface = idiom == kUserInterfaceIdiomPhone ? "LaunchScreen-iPhone" : "LaunchScreen-iPad";
    flags.usesLaunchInterface = device.systemMajorVersion >= 8 && launchInterfaceName != nullptr &&
                                std::string(launchInterfaceName) == standardInterface;
    // True as well when no orientation is declared at all, because the test is just that both
    // portrait flags are missing.
    flags.landscapeOnlyInterface = flags.usesLaunchInterface && !flags.portrait && !flags.portraitUpsideDown;
    if (!flags.rotatesWithDevice)
    {
        // A launch view that stays put needs one family of orientations, and portrait wins. A
        // 568-point phone declaring portrait and both landscapes ends with mask 2, while a
        // 736-point phone keeps all it declared.
        if (flags.portrait || flags.portraitUpsideDown)
            flags.landscapeRight = flags.landscapeLeft = false;
        // With both landscapes declared and a launch interface in use, one remains: mask 8, the
        // code 3 that FixedLaunchOrientation returns.
        if (flags.landscapeRight && flags.usesLaunchInterface)
            flags.landscapeLeft = false;
    }
    return flags;
}

const char* LaunchImageOrientationSuffix(const LaunchScreenFlags& flags, int orientation)
{
    if (!flags.rotatesWithDevice)
        return "";
    const bool portraitDeclared = flags.portrait || flags.portraitUpsideDown;
    const bool landscapeDeclared = flags.landscapeRight || flags.landscapeLeft;
    if (IsPortraitOrientation(orientation) && portraitDeclared)
        return "-Portrait";
    if (IsLandscapeOrientation(orientation) && landscapeDeclared)
        return "-Landscape";
    // The orientation asked for is not among the declared ones, so the declared family names the
    // image: portrait asked of a landscape-only application gives "-Landscape". With nothing
    // declared the result is "-Landscape" too.
    return portraitDeclared ? "-Portrait" : "-Landscape";
}

std::string LaunchImageAssetName(const ShellDeviceProfile& device)
{
    // The empty name makes UpdateOrientation go straight to the bundle file.
    if (device.systemMajorVersion < 7)
        return std::string();
    switch (Idiom(device))
    {
    case kUserInterfaceIdiomPhone:
        if (ScreenSide(device, kScreen568))
            return "LaunchImage~568h";
        if (ScreenSide(device, kScreen667))
            return "LaunchImage~667h";
        if (ScreenSide(device, kScreen736))
            return "LaunchImage~736h";
        return "LaunchImage";
    case kUserInterfaceIdiomPad: return "LaunchImage~iPad";
    default: return "LaunchImage";
    }
}

std::string LaunchImageFileName(const ShellDeviceProfile& device, const LaunchScreenFlags& flags, int orientation)
{
    const bool system7 = device.systemMajorVersion >= 7;
    const char* orientationSuffix = LaunchImageOrientationSuffix(flags, orientation);
    char name[128];
    if (Idiom(device) == kUserInterfaceIdiomPad)
    {
        // Capped at 2, the largest scale with a suffix in this branch. System 7 in portrait at
        // scale 2 gives "LaunchImage-700-Portrait@2x~ipad".
        const double scale = std::min(device.scale, 2.0);
        std::snprintf(name, sizeof(name), "LaunchImage%s%s%s~ipad", system7 ? "-700" : "", orientationSuffix, scale > 1.0 ? "@2x" : "");
        return name;
    }
    // Idioms other than pad take the phone names. The order of the parts is version, orientation,
    // height, scale: a 736-point phone in portrait at scale 3 gives
    // "LaunchImage-800-Portrait-736h@3x".
    const double scale = std::min(device.scale, 3.0);
    const char* scaleSuffix = scale > 2.0 ? "@3x" : scale > 1.0 ? "@2x" : "";
    const char* version = system7 ? "-700" : "";
    const char* height = "";
    if (ScreenSide(device, kScreen568))
        height = "-568h";
    else if (ScreenSide(device, kScreen667))
    {
        height = "-667h";
        // Replaces the version part chosen above, so a 667-point phone at scale 2 gives
        // "LaunchImage-800-667h@2x".
        version = "-800";
        // The 667-point screens ship their launch image at 2x only.
        if (scale > 2.0)
            scaleSuffix = "@2x";
    }
    else if (ScreenSide(device, kScreen736))
    {
        height = "-736h";
        version = "-800";
    }
    std::snprintf(name, sizeof(name), "LaunchImage%s%s%s%s", version, orientationSuffix, height, scaleSuffix);
    return name;
}

bool LoadLaunchImage(const std::string& path, LaunchImage& image)
{
    // Opened at the end so that tellg gives the file's size; the seek back to 0 before reading
    // depends on this.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return false;
    const std::streamoff size = file.tellg();
    if (size <= 0 || size > kMaxLaunchImageFileSize)
    {
        ConsolePrintf("Launch image %s: unreadable size\n", path.c_str());
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    file.seekg(0);
    file.read(reinterpret_cast<char*>(bytes.data()), size);
    PngDecoder decoder;
    decoder.SetMemorySource(bytes.data(), bytes.size()); // reads the header
    const int width = decoder.GetWidth();
    const int height = decoder.GetHeight();
    // The sides are checked before the pixel buffer is allocated. At the limit it takes 8192 *
    // 8192 * 4 bytes, or 256 MiB.
    if (decoder.IsFailed() || width <= 0 || height <= 0 || width > kMaxLaunchImageSide || height > kMaxLaunchImageSide)
    {
        ConsolePrintf("Launch image %s: not a PNG image this shell can show\n", path.c_str());
        return false;
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u);
    if (!decoder.Decode(pixels.data(), width * 4, false, kTexFormatRGBA32))
    {
        ConsolePrintf("Launch image %s: decoding failed\n", path.c_str());
        return false;
    }
    // The result is written after decoding has succeeded, so a failed load leaves the caller's
    // image as it was.
    image.width = width;
    image.height = height;
    image.pixels = std::move(pixels);
    return true;
}

SplashScreen::SplashScreen(double width, double height) : TavixRenderingView(width, height)
{
}

SplashScreen* SplashScreen::Instance()
{
    return s_SplashScreen.get();
}

void SplashScreen::UpdateOrientation(int orientation)
{
    const double scale = ScreenScaleFactor(ShellGetMainScreen());
    // The engine is told the size in pixels, with fractions cut off: bounds of 320 by 568 at scale
    // 2 are reported as 640 by 1136.
    PlayerOrientationChanged(static_cast<int>(static_cast<unsigned>(GetBoundsWidth() * scale)),
                             static_cast<int>(static_cast<unsigned>(GetBoundsHeight() * scale)), orientation);
    // 2.-3. No launch interface files can be loaded here: the image path runs.
    const ShellDeviceProfile device = ShellGetDeviceProfile();
    std::string path;
    const std::string asset = LaunchImageAssetName(device);
    // The asset is chosen because its file exists, before anything is decoded; if it then fails to
    // load, the bundle file is not tried. The asset's name does not depend on the orientation, so
    // a turn changes the image just on the bundle path.
    if (!asset.empty() && FileExists(BundleFile(kAssetImagesFolderName, asset)))
        path = BundleFile(kAssetImagesFolderName, asset);
    else
        path = BundleFile(std::string(), LaunchImageFileName(device, s_Flags, orientation));
    // 5. A missing file leaves an empty image view.
    LaunchImage image;
    if (!LoadLaunchImage(path, image))
        path.clear();
    // Replaces the previous image even when loading failed: image is then still empty, and the
    // draw functions return false on empty pixels.
    m_Image = std::move(image);
    m_ImagePath = path;
    m_HasImageView = true;
}

void SplashScreen::FreeSubviews()
{
    // Clearing the image also stops the drawing, since both draw functions return false once the
    // pixels are gone.
    m_HasImageView = false;
    m_Image = LaunchImage{};
    m_ImagePath.clear();
}

SplashScreenController::SplashScreenController()
{
    // Registered under the same name that RotationClass returns. The three handlers share s_Flags
    // and s_SplashScreen and do nothing to the view once it has been removed.
    AddViewControllerRotationHandling("SplashScreenController", ViewControllerRotationHandlers{&SplashWillRotate, &SplashDidRotate, &SplashTransition});
}

SplashScreenController* SplashScreenController::Instance()
{
    return s_SplashController.get();
}

const LaunchScreenFlags& SplashScreenController::Flags()
{
    return s_Flags;
}

void SplashScreenController::Create()
{
    // 1.-4.
    const InfoDictionary& info = ShellInfoDictionary();
    const auto declared = info.stringLists.find("UISupportedInterfaceOrientations");
    // Comes first because the supported mask, the image's file name and the fixed orientation
    // below are all derived from s_Flags. An absent list counts as no declared orientation.
    s_Flags = ComputeLaunchScreenFlags(declared != info.stringLists.end() ? declared->second : std::vector<std::string>{},
                                       ShellGetDeviceProfile(), PlayerHasLaunchStoryboard());
    // Has to precede ControllerOrientation below, which reads this value back.
    SetInterfaceOrientation(InitialLaunchOrientation(s_Flags.SupportedMask()));
    const ShellScreen* main = ShellGetMainScreen();
    s_SplashScreen = std::make_unique<SplashScreen>(main != nullptr ? main->width : 0.0, main != nullptr ? main->height : 0.0);
    s_SplashScreen->SetContentScaleFactor(main != nullptr ? main->scale : 1.0);
    SetView(s_SplashScreen.get());
    SetWantsFullScreenLayout(true);
    const int orientation = ControllerOrientation(*this);
    s_SplashScreen->UpdateOrientation(orientation);
    // A rotating view gets its own orientation as the target, which is no turn at all. A
    // non-rotating landscape-only phone without a launch interface, 568 by 320, starts at code 3
    // but is held at 1: a fresh view is turned back a quarter and its bounds become 320 by 568.
    OrientView(*this, *s_SplashScreen, s_Flags.rotatesWithDevice ? orientation : FixedLaunchOrientation());
}

void ShowSplashScreen()
{
    // Assigning the new controller destroys a previous one; its view is replaced later, inside
    // Create.
    s_SplashController = std::make_unique<SplashScreenController>();
    s_SplashController->Create();
}

void HideSplashScreen()
{
    // Hiding when nothing is shown is allowed: the check covers the view, and resetting an empty
    // pointer does nothing.
    if (s_SplashScreen != nullptr)
        s_SplashScreen->FreeSubviews();
    s_SplashScreen.reset();
    s_SplashController.reset();
}

bool DrawSplashScreenGLES(TavixDisplaySurfaceGLES* surface)
{
    ScopedGfxBackEndAccess backEndAccess;
    const SplashScreen* splash = SplashScreen::Instance();
    // An empty image ends the call before any OpenGL work, and the device's presence is tested
    // before GetRealGfxDevice is called.
    if (splash == nullptr || splash->GetImage().pixels.empty() || surface == nullptr || surface->systemFramebuffer == 0 || !IsGfxDevicePresent())
        return false;
    GfxDeviceGLES* device = dynamic_cast<GfxDeviceGLES*>(&GetRealGfxDevice());
    if (device == nullptr)
        return false;
    ContextScopeGLES scope(surface);
    GLESApiLayer& api = device->GetApi();
    if (api.glBlitFramebuffer == nullptr)
        return false;
    const LaunchImage& image = splash->GetImage();
    GLuint texture = 0;
    GLuint framebuffer = 0;
    GLint previousTexture = 0;
    // The texture bound now is remembered and bound again before returning, so this upload leaves
    // the context's binding unchanged.
    api.glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    api.glGenTextures(1, &texture);
    api.glBindTexture(GL_TEXTURE_2D, texture);
    // No filter settings are needed, as the texture is attached to a framebuffer and not sampled
    // by a shader.
    api.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    api.glGenFramebuffers(1, &framebuffer);
    // GL_FRAMEBUFFER means the draw binding in glFramebufferTexture2D, so the framebuffer is bound
    // for drawing while the texture is attached. It then moves to the read binding, and the
    // screen's framebuffer takes its place as the target of the copy.
    PlayerBindFramebufferGLES(kDrawBinding, framebuffer);
    api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    PlayerBindFramebufferGLES(kReadBinding, framebuffer);
    api.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, surface->systemFramebuffer);
    // Rows arrive top first; the screen's first row is its bottom one.
    const GLint width = static_cast<GLint>(surface->systemWidth);
    const GLint height = static_cast<GLint>(surface->systemHeight);
    // The destination's vertical range runs from height down to 0, which flips the image: source
    // row 0, its top, lands at the top edge of the screen. Differing sizes are stretched with
    // linear filtering.
    api.glBlitFramebuffer(0, 0, image.width, image.height, 0, height, width, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    PlayerBindFramebufferGLES(kDrawBinding, 0);
    // Both temporary objects are deleted on every call, so nothing is cached between frames.
    api.glDeleteFramebuffers(1, &framebuffer);
    api.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    api.glDeleteTextures(1, &texture);
    PresentGLES(surface);
    return true;
}

bool DrawSplashScreenMTL(TavixDisplaySurfaceMTL* surface)
{
    const SplashScreen* splash = SplashScreen::Instance();
    if (splash == nullptr || splash->GetImage().pixels.empty() || surface == nullptr || !surface->layer || !surface->commandQueue)
        return false;
    // The layer may have no drawable to give, in which case the texture stays null and the call
    // returns false.
    MTLRef<MTLDrawable> drawable = MTLRef<MTLDrawable>::adopt(surface->layer->nextDrawable());
    MTLTexture* texture = drawable ? drawable->texture() : nullptr;
    if (texture == nullptr || texture->width() == 0 || texture->height() == 0)
        return false;
    // Scaled to fill: each screen pixel takes the image pixel under its centre. The image's rows and
    // the drawable's both come top first; the drawable holds blue, green, red, alpha.
    const LaunchImage& image = splash->GetImage();
    const uint64_t width = texture->width(), height = texture->height();
    std::vector<uint8_t> bgra(width * height * 4);
    for (uint64_t y = 0; y < height; ++y)
    {
        // Doubling both sides keeps the half-pixel centre in whole numbers. Shrinking 4 rows to 2
        // takes rows 1 * 4 / 4 = 1 and 3 * 4 / 4 = 3; enlarging 2 rows to 4 takes rows 0, 0, 1, 1.
        const uint64_t sourceY = std::min<uint64_t>((2 * y + 1) * uint64_t(image.height) / (2 * height), uint64_t(image.height) - 1);
        for (uint64_t x = 0; x < width; ++x)
        {
            const uint64_t sourceX = std::min<uint64_t>((2 * x + 1) * uint64_t(image.width) / (2 * width), uint64_t(image.width) - 1);
            const uint8_t* from = &image.pixels[(sourceY * uint64_t(image.width) + sourceX) * 4];
            uint8_t* to = &bgra[(y * width + x) * 4];
            // Red and blue change places; green and alpha keep theirs.
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = from[3];
        }
    }
    // The processor writes the pixels straight into the texture, so this must be done before the
    // drawable is presented. The command buffer below carries nothing but the presentation.
    if (!texture->replaceRegion(MTLRegionMake2D(0, 0, width, height), 0, 0, bgra.data(), width * 4))
        return false;
    MTLRef<MTLCommandBuffer> buffer = MTLRef<MTLCommandBuffer>::adopt(surface->commandQueue->commandBuffer());
    if (!buffer)
        return false;
    buffer->presentDrawable(drawable.get());
    buffer->commit();
    // Blocks the calling thread until the command buffer has finished, while drawable and buffer
    // are still held here.
    buffer->waitUntilCompleted();
    return true;
}

void ActivityIndicator::Show(TavixRenderingView* parent)
{
    // The parent is not owned. It has to outlive the indicator or at least the calls to CenterX
    // and CenterY, which read through this pointer.
    m_Parent = parent;
    m_Animating = true;
}

double ActivityIndicator::CenterX() const
{
    // Worked out on every call, so it follows changes of the parent's bounds: a width of 320 gives
    // 160. Without a parent the centre is 0.
    return m_Parent != nullptr ? m_Parent->GetBoundsWidth() * 0.5 : 0.0;
}

double ActivityIndicator::CenterY() const
{
    return m_Parent != nullptr ? m_Parent->GetBoundsHeight() * 0.5 : 0.0;
}

void ShowActivityIndicator(TavixRenderingView* parent, int style)
{
    // While an indicator exists, further calls are ignored, even with another parent or style;
    // changing either takes a HideActivityIndicator first.
    if (s_ActivityIndicator != nullptr || style < 0)
        return;
    s_ActivityIndicator = std::make_unique<ActivityIndicator>(style);
    s_ActivityIndicator->Show(parent);
}

void HideActivityIndicator()
{
    if (s_ActivityIndicator == nullptr)
        return;
    s_ActivityIndicator->StopAnimating();
    s_ActivityIndicator.reset();
}

ActivityIndicator* GetActivityIndicator()
{
    return s_ActivityIndicator.get();
}
