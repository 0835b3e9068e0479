#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Classes/TavixView.h"
#include "Classes/UI/TavixViewController.h"
#include "Platform/Shell/ShellDeviceProfile.h"

struct TavixDisplaySurfaceGLES;
struct TavixDisplaySurfaceMTL;

// The launch screen: from launch until the game's first scene is up the window shows the launch image
// that fits the device (idiom, screen points, scale, system version, declared orientations), turned
// as the platform showed it, with an optional activity indicator above it. There is no launch
// interface loader here, so the image path always runs. Main thread.

// What create: works out from the information dictionary and the device.
struct LaunchScreenFlags
{
    bool portrait = false;
    bool portraitUpsideDown = false;
    bool landscapeRight = false; // interface code 3
    bool landscapeLeft = false;  // interface code 4
    bool rotatesWithDevice = false;
    bool usesLaunchInterface = false;
    bool landscapeOnlyInterface = false;

    int SupportedMask() const;
};

// The flags of the declared orientations, the device and the launch interface's name (null: none),
// with the adjustments for a launch view that does not rotate.
LaunchScreenFlags ComputeLaunchScreenFlags(const std::vector<std::string>& declaredOrientations, const ShellDeviceProfile& device,
                                           const char* launchInterfaceName);
// "-Portrait", "-Landscape" or empty (only a rotating launch view names its orientation).
const char* LaunchImageOrientationSuffix(const LaunchScreenFlags& flags, int orientation);
// The asset-catalog name looked up first (system 7 and later; empty before).
std::string LaunchImageAssetName(const ShellDeviceProfile& device);
// The bundle file (type "png") used when no asset image exists.
std::string LaunchImageFileName(const ShellDeviceProfile& device, const LaunchScreenFlags& flags, int orientation);


// An RGBA image, rows top first.
struct LaunchImage
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};
// Decodes a PNG file; false (with a console line) when it is missing or cannot be read.
bool LoadLaunchImage(const std::string& path, LaunchImage& image);

class SplashScreen : public TavixRenderingView
{
public:
    SplashScreen(double width, double height);
    static SplashScreen* Instance();

    // Reports the launch view's pixel size and the orientation to the engine and picks the image.
    void UpdateOrientation(int orientation);
    void LayoutSubviews() override {}
    // Drops the image (the view is being removed).
    void FreeSubviews();

    bool HasImageView() const { return m_HasImageView; }
    const LaunchImage& GetImage() const { return m_Image; }
    // The file or asset the image came from; empty when none was found.
    const std::string& GetImagePath() const { return m_ImagePath; }

private:
    bool m_HasImageView = false;
    LaunchImage m_Image;
    std::string m_ImagePath;
};

class SplashScreenController : public TavixViewControllerBase
{
public:
    SplashScreenController();
    static SplashScreenController* Instance();
    // Works the flags out, makes the launch view over the main screen and turns it.
    void Create();
    int SupportedInterfaceOrientations() const override { return Flags().SupportedMask(); }
    static const LaunchScreenFlags& Flags();

protected:
    const char* RotationClass() const override { return "SplashScreenController"; }
};

// Shows the launch screen (replacing a previous one) / removes it.
void ShowSplashScreen();
void HideSplashScreen();
// Draws the launch image, scaled to fill, into the surface's screen renderbuffer and presents it;
// false when there is nothing to draw or the device cannot copy it (OpenGL ES 2 has no blit).
bool DrawSplashScreenGLES(TavixDisplaySurfaceGLES* surface);
// The same into the next drawable of a Metal display surface, presented on a command buffer of its
// own and waited for; false when there is nothing to draw or no drawable.
bool DrawSplashScreenMTL(TavixDisplaySurfaceMTL* surface);

// The loading indicator: its style (the platform's numbering), parent and whether it spins; nothing is
// drawn for it here.
class ActivityIndicator
{
public:
    explicit ActivityIndicator(int style) : m_Style(style) {}
    void Show(TavixRenderingView* parent);
    void StopAnimating() { m_Animating = false; }
    int GetStyle() const { return m_Style; }
    bool IsAnimating() const { return m_Animating; }
    TavixRenderingView* GetParent() const { return m_Parent; }
    // Centred on the parent's bounds.
    double CenterX() const;
    double CenterY() const;

private:
    int m_Style;
    bool m_Animating = false;
    TavixRenderingView* m_Parent = nullptr;
};

// A style below 0 shows nothing; one indicator at a time.
void ShowActivityIndicator(TavixRenderingView* parent, int style);
void HideActivityIndicator();
ActivityIndicator* GetActivityIndicator();
