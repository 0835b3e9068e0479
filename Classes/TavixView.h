#pragma once

#include "Classes/DisplaySurface.h"
#include "Classes/UI/OrientationSupport.h"


// The views that show engine frames. A TavixRenderingView has bounds in points, a content scale factor
// and its drawable layer; the TavixView is the main screen's view: it reports its size and orientation
// to the engine and rebuilds the main display's surface when its size or the wanted surface settings
// change. Main thread.
// The drawable layer class of every rendering view, installed once the rendering API is chosen.
enum RenderingLayerClass : int
{
    kRenderingLayerClassNone = 0,
    kRenderingLayerClassGLES = 1,
};

class TavixRenderingView
{
public:
    // None until InitializeForAPI installs the class of the API (OpenGL ES 2 and 3; the Metal
    // display draws into the drawable layer of Classes/MetalHelper, so API 4 and every other code
    // install nothing).
    static RenderingLayerClass LayerClass();
    static void InitializeForAPI(int api);

    TavixRenderingView(double width, double height);
    virtual ~TavixRenderingView() = default;
    TavixRenderingView(const TavixRenderingView&) = delete;
    TavixRenderingView& operator=(const TavixRenderingView&) = delete;

    double GetBoundsWidth() const { return m_Width; }
    double GetBoundsHeight() const { return m_Height; }
    double GetContentScaleFactor() const { return m_Scale; }
    void SetContentScaleFactor(double scale) { m_Scale = scale; }
    RenderingLayer& GetLayer() { return m_Layer; }
    // New bounds: the layout step follows at once (a window resize).
    void SetBounds(double width, double height);
    virtual void LayoutSubviews() {}
    const AffineTransform& GetTransform() const { return m_Transform; }
    void SetTransform(const AffineTransform& transform) { m_Transform = transform; }

private:
    AffineTransform m_Transform;
    double m_Width;
    double m_Height;
    double m_Scale = 1.0;
    RenderingLayer m_Layer;
};

// What the view needs of the application controller.
struct TavixViewShellState
{
    bool graphicsInitialized = false;
    bool engineRunning = false;
    bool forcedRepaint = false;
    // One player frame at once (the display-link step); null: none.
    void (*frameStep)(void* user) = nullptr;
    void* user = nullptr;
};

class TavixView : public TavixRenderingView
{
public:
    // frame: the screen's bounds in points; scale: its scale factor.
    TavixView(double width, double height, double scale, TavixViewShellState& shell);

    void LayoutSubviews() override;
    void OnUpdateSurfaceSize(double width, double height);
    // Rebuilds when the bounds changed or the main surface differs from the wanted settings.
    void RecreateGLESSurfaceIfNeeded();
    void RecreateGLESSurface();
    int ContentOrientation() const { return m_CurOrientation; }
    bool NeedsRecreate() const { return m_RecreateView; }
    // The interface turns from old to new (codes above 4 count as portrait): the content orientation
    // follows the relative turn, or is set straight when old is 0.
    void WillRotateToOrientation(int newOrientation, int oldOrientation);
    // After a turn: a view whose bounds changed rebuilds its surface and shows a frame at once.
    void DidRotate();

    // The view takes several touches at once, alone, and is one accessibility element that lets the
    // reader's touches through to the game.
    bool IsMultipleTouchEnabled() const { return m_MultipleTouch; }
    bool IsExclusiveTouch() const { return m_ExclusiveTouch; }
    bool IsAccessibilityElement() const { return m_AccessibilityElement; }
    bool AllowsDirectInteraction() const { return m_AllowsDirectInteraction; }

private:
    bool m_MultipleTouch = true;
    bool m_ExclusiveTouch = true;
    bool m_AccessibilityElement = true;
    bool m_AllowsDirectInteraction = true;
    TavixViewShellState& m_Shell;
    double m_SurfaceWidth = 0.0;
    double m_SurfaceHeight = 0.0;
    int m_CurOrientation = 0;
    bool m_RecreateView = false;
};
